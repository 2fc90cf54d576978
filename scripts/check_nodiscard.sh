#!/usr/bin/env bash
# Fails when a function declared in one of our headers returns a
# std::expected (or one of our aliases of it) without [[nodiscard]]: g++ 12
# does not warn when such a result is dropped, so a dropped error would go
# unseen. The build turns every warned drop into an error (-Werror=unused-result).
#   scripts/check_nodiscard.sh         list the declarations that lack it
#   scripts/check_nodiscard.sh --fix   add it in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[ "${1:-}" = "--fix" ] && fix=1

mapfile -t headers < <(git ls-files -co --exclude-standard -- 'platform/*.h' 'brelo/*.h' 'tovrel/*.h')
[ ${#headers[@]} -eq 0 ] && exit 0

FIX=$fix perl -0777 -e '
  # std::expected and our aliases of it.
  my $type = qr/(?:std::expected|(?:\w+::)*(?:Result|Status|StorageResult|StorageStatus|StoreResult|StageResult|PasteOutcome|PlanResult))\b/;
  # A declaration (not an out-of-line member definition, whose declaration
  # carries the attribute) starting a statement: the template head, the
  # specifiers, the return type, the unqualified name and its "(".
  my $decl = qr{
    (?:^|(?<=[;{}])|(?<=public:)|(?<=private:)|(?<=protected:))\s*
    (?:template\s*(?<tpl><(?:[^<>]++|(?&tpl))*>)\s*)?
    (?<at>)(?<specs>(?:(?:\[\[[^\]]*\]\]|static|virtual|inline|friend|constexpr|explicit)\s+)*)
    $type\s*(?<ang><(?:[^<>]++|(?&ang))*>)?\s+(?:[A-Za-z_~]\w*|operator\s*\S+?)\s*\(
  }mx;
  my $bad = 0;
  for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    my $text = do { local $/; <$fh> };
    close $fh;
    # Comments and string literals become spaces (newlines kept), so neither
    # is read as code and offsets stay those of the file.
    (my $code = $text) =~ s{//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"}{ (my $m = $&) =~ s/[^\n]/ /g; $m }gse;
    my @missing;
    while ($code =~ /$decl/g) {
      push @missing, $-[2] unless $+{specs} =~ /nodiscard/;
    }
    next unless @missing;
    if ($ENV{FIX}) {
      substr($text, $_, 0) = "[[nodiscard]] " for reverse @missing;
      open(my $out, ">", $file) or die "$file: $!";
      print $out $text;
      close $out;
      print "added [[nodiscard]]: $file (" . scalar(@missing) . ")\n";
    } else {
      for my $at (@missing) {
        my $line = (substr($code, 0, $at) =~ tr/\n//) + 1;
        print STDERR "$file:$line: returns an error but is not [[nodiscard]]\n";
      }
      $bad = 1;
    }
  }
  exit $bad;
' "${headers[@]}"
