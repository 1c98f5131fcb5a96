#!/usr/bin/env bash
# Every link and picture of README.md and docs/*.md that points into the tree names a file that
# exists, and a link to a heading (#anchor) names a heading of that page.
#
#   bash tests/doc_links_test.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
exec perl -e '
use strict;
use warnings;
use File::Basename qw(dirname);
my @pages = ("README.md", sort glob("docs/*.md"), sort glob("docs/*/*.md"));
my (%anchors, @faults, $links);
sub slug { my $t = lc shift; $t =~ s/[^a-z0-9 _-]//g; $t =~ s/ /-/g; return $t; }
sub anchors_of {
    my $page = shift;
    return $anchors{$page} if $anchors{$page};
    my %seen;
    open my $in, "<", $page or return {};
    my $fenced = 0;
    while (<$in>) {
        $fenced = !$fenced if /^```/;
        next if $fenced;
        $seen{slug($1)} = 1 if /^#+\s+(.*?)\s*$/;
    }
    return $anchors{$page} = \%seen;
}
for my $page (@pages) {
    open my $in, "<", $page or die "$page: $!\n";
    my $fenced = 0;
    while (my $line = <$in>) {
        $fenced = !$fenced if $line =~ /^```/;
        next if $fenced;
        while ($line =~ /\]\(([^)\s]+)\)/g) {
            my $target = $1;
            next if $target =~ m{^[a-z]+:};    # an address outside the tree
            ++$links;
            my ($path, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
            my $file = $path eq "" ? $page : dirname($page) . "/" . $path;
            if (!-e $file) {
                push @faults, "$page:$.: $target: no such file ($file)";
                next;
            }
            if (defined $anchor && $file =~ /\.md$/ && !anchors_of($file)->{$anchor}) {
                push @faults, "$page:$.: $target: no heading \"#$anchor\" in $file";
            }
        }
    }
}
if (@faults) { print "FAIL: $_\n" for @faults; exit 1; }
die "FAIL: no links found: the check is broken\n" unless $links;
print "$links links and pictures of ", scalar @pages, " pages point at what exists\n";
'
