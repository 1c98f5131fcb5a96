#!/usr/bin/env bash
# Holds docs/trace.md to what the programs trace: every event the sources of the Linux and the
# Windows programs emit (the literal names given to Trace::Event) has a row in the document's
# tables, no row names an event that nothing emits any more, and every end cause the code passes
# (`{"cause", "..."}`, and the causes handed to SaverWindow's close-down for `saver.end`) is named
# in its event's row.
#
#   bash tests/trace_doc_test.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
doc=$root/docs/trace.md
[ -f "$doc" ] || { echo "FAIL: $doc is missing"; exit 1; }

exec perl -e '
use strict;
use warnings;
my ($root, $doc) = @ARGV;
my $literal = qr/"((?:[^"\\]|\\.)*)"/;
my (%emitted, %causes, @faults);

# The sources of the programs: the core, the platform layers, the two programs of each system.
my @files = sort split /\n/, `find "$root/core" "$root/platform" "$root/apps" -type f \\( -name "*.cpp" -o -name "*.hpp" -o -name "*.h" \\)`;
die "no sources found under $root\n" unless @files;
for my $file (@files) {
    open my $in, "<", $file or die "$file: $!\n";
    local $/;
    my $text = <$in>;
    close $in;
    (my $short = $file) =~ s{^\Q$root\E/}{};
    my $line_of = sub { my $at = shift; 1 + (substr($text, 0, $at) =~ tr/\n//) };
    # Calls of Trace::Event: "x.Event(" or "x->Event(", the first argument up to its comma.
    while ($text =~ /(?:\.|->)\s*Event\s*\(\s*((?:$literal|[^,()";])*)/g) {
        my ($argument, $at) = ($1, $-[0]);
        my $line = $line_of->($at);
        my @names = $argument =~ /$literal/g;
        if (!@names) {
            push @faults, "$short:$line: an event whose name is no literal ($argument): "
                . "name it with a literal, so that this test can hold docs/trace.md to it";
            next;
        }
        # The event call runs to its closing brace pair: its cause fields belong to its names.
        my $rest = substr($text, pos($text));
        my ($fields) = $rest =~ /^(.*?\}\s*\}\s*\)|[^;]*?\))/s;
        $fields //= "";
        for my $name (@names) {
            $emitted{$name} //= "$short:$line";
            while ($fields =~ /\{\s*"cause"\s*,\s*$literal\s*\}/g) {
                $causes{$name}{$1} //= "$short:$line";
            }
        }
    }
    # The saver window ends through CloseDown or OnClosedFromOutside with its cause, or through
    # EndFromOutside of the session, which hands its cause on to OnClosedFromOutside.
    while ($text =~ /\b(?:CloseDown|OnClosedFromOutside|EndFromOutside)\s*\(\s*$literal/g) {
        $causes{"saver.end"}{$1} //= "$short:" . $line_of->($-[0]);
    }
}
push @faults, "found no trace events in the sources under $root: the extraction is broken"
    unless %emitted;

# The document: each table row whose first cell names events in backticks.
open my $in, "<", $doc or die "$doc: $!\n";
my (%documented, %row);
while (my $line = <$in>) {
    next unless $line =~ /^\|([^|]*)\|/;
    my $first = $1;
    my @names = $first =~ /`([^`]+)`/g;
    for my $name (@names) {
        $documented{$name} //= $.;
        $row{$name} .= $line;
    }
}
close $in;

for my $name (sort keys %emitted) {
    push @faults, "docs/trace.md has no row for the event `$name` (emitted at $emitted{$name}): "
        . "add one to its table of events with the fields and when it is written"
        unless exists $documented{$name};
}
for my $name (sort keys %documented) {
    push @faults, "docs/trace.md, line $documented{$name}, names the event `$name`, which no "
        . "program emits any more: remove its row, or correct the name"
        unless exists $emitted{$name};
}
for my $name (sort keys %causes) {
    next unless exists $row{$name};
    for my $cause (sort keys %{$causes{$name}}) {
        push @faults, "docs/trace.md: the row of `$name` does not name its cause `$cause` "
            . "(passed at $causes{$name}{$cause}): add it to the row, in backticks"
            unless $row{$name} =~ /`\Q$cause\E`/;
    }
}

if (@faults) {
    print "FAIL: $_\n" for @faults;
    exit 1;
}
printf "docs/trace.md names all %d events the programs emit, and their end causes\n",
    scalar keys %emitted;
' "$root" "$doc"
