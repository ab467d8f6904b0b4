#!/usr/bin/env bash
# Where the handheld build's instructions go, per function, over frames 101-400
# (a 100-frame profile taken from a 400-frame one), counted under qemu-mipsel.
#   bench/profile_mips.sh [zenrun|whole] CARTRIDGE [LINES]
# Needs the trees that bench/count_instructions.sh builds; same environment.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$ROOT/$1" ;; esac; }
MIPS="$(absolute "${MIPS_BUILD_DIR:-build-mips}")"
SYSROOT="$(absolute "${ZENTHORIX_MIPS_SYSROOT:-build-mips-sysroot}")"
case "${1:-}" in
  zenrun) PROGRAM="$MIPS/tools/zenrun" ;;
  whole) PROGRAM="$MIPS/bench/bench_whole_frame" ;;
  *) echo "usage: bench/profile_mips.sh zenrun|whole CARTRIDGE [LINES]" >&2; exit 1 ;;
esac
ROM="$(absolute "$2")"
LINES="${3:-25}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/qemu_count.so" bench/qemu_count.c

run() {  # frames, blocks file
  local args=("$PROGRAM" "$1" "$ROM")
  if [ "$PROGRAM" = "$MIPS/tools/zenrun" ]; then args=("$PROGRAM" --frames "$1" "$ROM"); fi
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy qemu-mipsel -L "$SYSROOT" \
    -plugin "$work/qemu_count.so,out=$work/total,blocks=$2" "${args[@]}" > /dev/null
}
run 100 "$work/short"
run 400 "$work/long"

# Shared libraries load at the same addresses on every run under qemu.
QEMU_SET_ENV=LD_TRACE_LOADED_OBJECTS=1 qemu-mipsel -L "$SYSROOT" "$PROGRAM" |
  sed -n 's/.*=> \([^ ]*\) (0x\([0-9a-f]*\)).*/\2 \1/p' > "$work/libraries"

# Every block's instructions, long run minus short run; each address to its
# function: the program's own through addr2line, a library's by its offset in the
# sysroot's copy. (perl: Debian's base system has it, and mawk has no hex numbers.)
perl -e '
  my ($short, $long, $libraries, $exe, $sysroot, $lines) = @ARGV;
  my %runs;
  for ([$long, 1], [$short, -1]) {
    my ($file, $sign) = @$_;
    open(my $f, "<", $file) or die;
    while (<$f>) { my ($a, $n) = split; $runs{$a} += $sign * $n }
  }
  my @libs;
  open(my $l, "<", $libraries) or die;
  while (<$l>) {
    my ($base, $path) = split;
    my $file = -e "$sysroot$path" ? "$sysroot$path" : $path;
    push @libs, [hex($base), $file];
  }
  @libs = sort { $b->[0] <=> $a->[0] } @libs;
  my (%by_file, $all);
  for my $a (keys %runs) {
    next if $runs{$a} <= 0;
    $all += $runs{$a};
    my ($file, $offset) = ($exe, hex($a));
    for (@libs) { if (hex($a) >= $_->[0]) { $file = $_->[1]; $offset = hex($a) - $_->[0]; last } }
    push @{$by_file{$file}}, [$a, $offset];
  }
  my %total;
  for my $file (keys %by_file) {
    my @blocks = @{$by_file{$file}};
    my $list = join(" ", map { sprintf("%x", $_->[1]) } @blocks);
    my @out = `addr2line -f -C -e "$file" $list 2>/dev/null`;
    (my $short_name = $file) =~ s{.*/}{};
    for my $i (0 .. $#blocks) {
      my $name = $out[2 * $i] // "?\n";
      chomp $name;
      $total{"$short_name: $name"} += $runs{$blocks[$i][0]};
    }
  }
  my @names = sort { $total{$b} <=> $total{$a} } keys %total;
  printf "%10d  per frame, all\n", $all / 300;
  for (@names[0 .. ($lines < @names ? $lines : @names) - 1]) {
    printf "%10d %5.1f%%  %s\n", $total{$_} / 300, 100 * $total{$_} / $all, $_;
  }
' "$work/short" "$work/long" "$work/libraries" "$PROGRAM" "$SYSROOT" "$LINES"
