#!/usr/bin/env bash
# Signs Windows programs in place with Authenticode (osslsigncode, SHA-256): sign.sh FILE...
# The certificate comes from the environment:
#   GLIMMERFALL_SIGN_CERT      the certificate chain (PEM), or a PKCS#12 file (.pfx, .p12)
#   GLIMMERFALL_SIGN_KEY       its private key (PEM); not with a PKCS#12 file
#   GLIMMERFALL_SIGN_PASS_FILE optional: a file holding the key's password (never on the command line)
#   GLIMMERFALL_SIGN_TIMESTAMP optional: an RFC 3161 time-stamping server's address
# Each file is replaced only once its signed copy is complete on disk.
set -euo pipefail
: "${GLIMMERFALL_SIGN_CERT:?GLIMMERFALL_SIGN_CERT names no certificate}"
identity=(-n Glimmerfall -h sha256)
case $GLIMMERFALL_SIGN_CERT in
*.pfx | *.p12) key=(-pkcs12 "$GLIMMERFALL_SIGN_CERT") ;;
*) key=(-certs "$GLIMMERFALL_SIGN_CERT" -key "${GLIMMERFALL_SIGN_KEY:?GLIMMERFALL_SIGN_KEY names no key}") ;;
esac
[ -n "${GLIMMERFALL_SIGN_PASS_FILE:-}" ] && key+=(-readpass "$GLIMMERFALL_SIGN_PASS_FILE")
[ -n "${GLIMMERFALL_SIGN_TIMESTAMP:-}" ] && identity+=(-ts "$GLIMMERFALL_SIGN_TIMESTAMP")
for file in "$@"; do
    signed="$file.signing"
    rm -f "$signed"
    if ! osslsigncode sign "${key[@]}" "${identity[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
        cat "$signed.log" >&2
        rm -f "$signed" "$signed.log"
        echo "sign.sh: cannot sign $file" >&2
        exit 1
    fi
    rm -f "$signed.log"
    sync "$signed"
    mv -f "$signed" "$file"
done
