#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into fuzz/corpus/<target>/: valid files, edge cases and
hostile ones, made here by hand (pictures with ImageMagick's convert, then altered byte by byte).

Inputs kept in the same folders under other names are faults the fuzzers found; this script
leaves them alone. Run it again after changing it: python3 fuzz/make_seeds.py
"""
import os
import shutil
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- Texts read as numbers ----------------------------------------------------------------------
for i, text in enumerate([
        "12", " -3 ", "+2.5", ".5", "7.", "0", "32767", "32768", "-32768.5", "\t8", "2.5",
        "3.5", "2.5000000000000000001", "0.49999999999999999999", "1" + "0" * 320,
        "0." + "0" * 330 + "1", "1e3", "", "   ", "abc", "--1", "0x10", ".", "2000x", "1 2"]):
    put("text_to_number", "text-%02d" % i, text)

# --- Command lines -------------------------------------------------------------------------------
for i, line in enumerate([
        "", "/s", "  /S  ", "/s:123", "/sx", "/s 1234", "/p 1234", "/P:4567", "/p", "/p 12.5",
        "/p 13.5", "/p -7", "/p 99999999999", "/p12ab3", "/p 1.5.2", "/c:1234", "/c", "/a",
        "/A 99", "/x", "-s", "s", "\t/s\t", "/p\x004567", "\x00/s", "/p\x00\x00-42"]):
    put("command_line", "line-%02d" % i, line)

# --- Trace values --------------------------------------------------------------------------------
for i, value in enumerate([
        b"plain", b"", b"two words", b'a "quoted" back\\slash and key=value',
        b"\x01\x1f\x7f\n\r\t", b"first\xffsecond\xffthird", "Fr\u00f6hliche \u00dcberraschung".encode(),
        b"/home/user/My Pictures/scene1.jpg", b"\\x41 is not an escape", b"\xff\xff"]):
    put("trace_values", "value-%02d" % i, value)


# --- MIDI files ----------------------------------------------------------------------------------
def number(value, width):
    return value.to_bytes(width, "big")


def midi(fmt, tracks, division=480, count=None, chunks_before=b""):
    out = b"MThd" + number(6, 4) + number(fmt, 2) + number(len(tracks) if count is None else count, 2)
    out += number(division, 2) + chunks_before
    for track in tracks:
        out += b"MTrk" + number(len(track), 4) + track
    return out


END = b"\x00\xff\x2f\x00"
NOTES = b"\x00\x90\x3c\x40\x83\x60\x3c\x00\x00\x3e\x40\x83\x60\x80\x3e\x00"
shutil.copyfile(os.path.join(ROOT, "data", "midi1.mid"),
                os.path.join(HERE, "corpus", "midi_check", "song-chime.mid"))
put("midi_check", "format0-notes.mid", midi(0, [NOTES + END]))
put("midi_check", "format1-text-sysex-running-status.mid", midi(1, [
    b"\x00\xff\x01\x03abc\x00\xf0\x02\x7e\xf7" + END,
    b"\x00\x90\x3c\x40\x10\x3e\x40\x10\x3c\x00\x00\x3e\x00" + END,
]))
put("midi_check", "format2-two-patterns.mid", midi(2, [NOTES + END, NOTES + END]))
put("midi_check", "every-fixed-length-meta.mid", midi(1, [
    b"\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x54\x05\x60\x00\x00\x00\x00"
    b"\x00\xff\x58\x04\x04\x02\x18\x08\x00\xff\x59\x02\x00\x00" + END]))
put("midi_check", "empty-track-and-chunk-after.mid",
    midi(1, [b"", END]) + b"XFIN" + number(2, 4) + b"\x01\x02")
put("midi_check", "long-delta-and-text.mid",
    midi(0, [b"\x8f\xff\xff\x7f\xff\x03\x81\x00" + b"t" * 128 + END]))
# Refused: the synthesiser's reader would fail on these, or go round in a loop for ever.
put("midi_check", "refused-loop-in-the-players-reader.mid",
    midi(0, [NOTES + END], chunks_before=b"Xyzw" + number(0, 4) +
         b"\x00\x00\x00\x04" + number(4, 4) + b"\xff\xff\xff\xf4"))
put("midi_check", "refused-escaped-sysex.mid", midi(0, [b"\x00\xf7\x01\x7e" + END]))
put("midi_check", "refused-256-tracks.mid", midi(1, [END] * 256))
put("midi_check", "refused-smpte-division.mid", midi(0, [NOTES + END], division=0xE728))
put("midi_check", "refused-cut-short.mid", midi(0, [NOTES + END])[:-3])

# --- Settings files ------------------------------------------------------------------------------
defaults = {
    "Music1": [("Music%d" % n, "1" if n <= 7 else "0") for n in range(1, 16)] + [("SoundOff", "0")],
    "Music2": [("Music%d" % n, "0") for n in range(16, 31)],
    "Settings": [("BG%d" % n, "1") for n in range(1, 11)] + [
        ("CkRotate", "1"), ("Flakes", "2000"), ("Intense", "6"), ("Random", "5"),
        ("RotateBG", "1"), ("SetReg", "2"), ("Weight", "5"), ("Wind", "3")],
    "System": [("Calendar", "0"), ("CountD", "0"), ("FontCD", "14"), ("FontSize", "20"),
               ("Message", "Merry Christmas"), ("MouseSen", "4"), ("ShowMsg", "0")],
}
put("settings_file", "defaults.ini", "".join(
    "[%s]\n%s\n" % (section, "".join("%s=%s\n" % kv for kv in keys))
    for section, keys in sorted(defaults.items())))
put("settings_file", "hand-edited.ini",
    "; edited by hand\n# another comment\n\n[Settings]\n  Wind = -4  \nFlakes=\"3000\"\n"
    "Weight=2.5\nRotateBG=\n\n[System]\nMessage=Hello, world, again\nFontSize=1e3\n"
    "ShowMsg=1\n[General]\nstray=1\n")
put("settings_file", "crlf.ini", "[Settings]\r\nWind=9\r\nSetReg=2\r\n[System]\r\nMessage=\u00dcber\r\n")
put("settings_file", "qt-syntax.ini",
    "[Settings]\nWind=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QRect)\nFlakes=@ByteArray(2000)\n"
    "Weight=@Invalid()\n%U0057ind=5\n[System]\nMessage=\"quoted \\\"inner\\\" text\"\n"
    "FontCD=\\x31\\x34\nFontSize=a\\\n  continued\n[Music1/Sub]\nMusic1=0\n[Music2]\nMusic16\\Music17=1\n")
put("settings_file", "empty.ini", "")
put("settings_file", "damaged-open-section.ini", "[Settings\nWind=7\n")
put("settings_file", "damaged-binary.ini", b"\x7fELF\x00\x00binary")
put("settings_file", "damaged-junk-line.ini", "[Settings]\nWind=7\njunk line\n")
typed = "\n\xff\xfe".encode("latin-1")
put("settings_file", "typed-message.ini",
    b"[System]\nMessage=Merry Christmas\n" + typed + bytes([27]) +
    "Hello, \"world\" = 1\\2 \u00fcn\u00ef ;#".encode())
put("settings_file", "typed-into-damaged.ini", b"[Settings\n" + typed + bytes([12]) + b" 4000 ")
put("settings_file", "typed-blanks.ini", b"[Settings]\nWind=1\n" + typed + bytes([10]) + b"  ")
put("settings_file", "byte-order-mark.ini", "\ufeff[Settings]\nSetReg=2\nFlakes=5000\n")
put("settings_file", "hand-quoted.ini",
    "[Settings]\nFlakes=2,5\n[System]\nMessage=Hello; world\nFontSize=He said \"hi\" there\n"
    "FontCD=C:\\Path\nMouseSen=open \"quote\nShowMsg=\"quoted, whole\"\n[Music1]\nMusic3=0\n")


# --- Registry values -----------------------------------------------------------------------------
# One byte picks the setting (0: the first in the table, 43: the marker), one the type (0xFF: four
# bytes of type follow), then the value's bytes.
REG_NONE, REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD = 0, 1, 3, 4, 7, 11
for i, (key, type_byte, value) in enumerate([
        (0, REG_SZ, b"2000\x00"), (1, REG_SZ, b"1"), (2, REG_SZ, b"12\x0034\x00"),
        (3, REG_SZ, b""), (4, REG_SZ, b"\x00"), (5, REG_SZ, b"-7.5\x00"),
        (6, REG_SZ, b"Merry Christmas\x00"), (7, REG_DWORD, struct.pack("<I", 2000)),
        (8, REG_QWORD, struct.pack("<Q", 1)), (9, REG_BINARY, b"\x01\x02"),
        (10, REG_MULTI_SZ, b"1\x002\x00\x00"), (11, REG_NONE, b""),
        (12, REG_SZ, b"7" * 32767 + b"\x00"), (13, REG_SZ, b"7" * 32768),
        (14, REG_SZ, b"7" * 32768 + b"\x00"), (15, REG_SZ, "Fr\u00f6hlich".encode("latin-1")),
        (43, REG_SZ, b"2\x00"), (43, REG_SZ, b"2.5\x00")]):
    put("registry_value", "value-%02d" % i, bytes([key, type_byte]) + value)
put("registry_value", "type-0x80000001", b"\x00\xff" + struct.pack("<I", 0x80000001) + b"1\x00")
put("registry_value", "type-sz-wide", b"\x00\xff" + struct.pack("<I", REG_SZ) + b"1\x00")


# --- Pictures ------------------------------------------------------------------------------------
def convert(*args):
    return subprocess.run(["/usr/bin/convert", *args], check=True, capture_output=True).stdout


def with_size(jpeg, width, height):
    """The same JPEG with other dimensions in its frame header."""
    data = bytearray(jpeg)
    at = 2
    while at + 9 < len(data):
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            data[at + 5:at + 9] = number(height, 2) + number(width, 2)
            return bytes(data)
        at += 2 + length
    raise ValueError("no frame header")


def png_chunk(kind, body):
    return number(len(body), 4) + kind + body + number(zlib.crc32(kind + body), 4)


def mono_png(width, height):
    """A 1-bit picture of zeros: a few kilobytes on disk, a gigabyte at 4 bytes a pixel."""
    rows = (b"\x00" + b"\x00" * ((width + 7) // 8)) * height
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


gradient = ["-size", "32x24", "gradient:navy-white", "-strip"]
baseline = convert(*gradient, "-quality", "75", "jpg:-")
put("picture_file", "baseline.jpg", baseline)
put("picture_file", "grayscale.jpg", convert(*gradient, "-colorspace", "Gray", "jpg:-"))
put("picture_file", "cmyk.jpg", convert(*gradient, "-colorspace", "CMYK", "jpg:-"))
put("picture_file", "small.png", convert(*gradient, "png:-"))
put("picture_file", "small.gif", convert(*gradient, "gif:-"))
put("picture_file", "small.bmp", convert(*gradient, "bmp3:-"))
put("picture_file", "truncated.jpg", baseline[:len(baseline) // 2])
put("picture_file", "declares-16384-square.jpg", with_size(baseline, 16384, 16384))
put("picture_file", "declares-a-side-too-long.jpg", with_size(baseline, 16385, 24))
put("picture_file", "declares-zero-width.jpg", with_size(baseline, 0, 24))
put("picture_file", "gray-over-the-pixel-budget.jpg",
    with_size(convert(*gradient, "-colorspace", "Gray", "jpg:-"), 11585, 11585))
put("picture_file", "mono-16384-square.png", mono_png(16384, 16384))
progressive = convert(*gradient, "-interlace", "JPEG", "jpg:-")
put("picture_file", "progressive.jpg", progressive)
last_scan, end = progressive.rindex(b"\xff\xda"), progressive.rindex(b"\xff\xd9")
put("picture_file", "progressive-with-1000-more-scans.jpg",
    progressive[:end] + progressive[last_scan:end] * 1000 + progressive[end:])
put("picture_file", "empty.jpg", b"")
put("picture_file", "text.jpg", b"this is no picture\n")
