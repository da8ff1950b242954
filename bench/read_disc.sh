#!/bin/sh
# Reading a disc into an image: `vesk OUT -i 1` against readom (wodim's
# reader, seeing the same emulated drive as /dev/sr7 through the test preload
# library) and `cat` of the medium's sector file, the floor. A DVD-ROM
# pressed from an image of READ_MB MiB; interleaved rounds, medians of the
# same-round ratios. Each copy must equal the pressed image.
#   bench/read_disc.sh        (READ_MB=1024 RUNS=5)
set -eu
. "$(dirname "$0")/bench_common.sh"
megabytes=${READ_MB:-1024}
runs=${RUNS:-5}
build=${ORVEK_BUILD:-$bench_source/../build/bench}
vesk=$build/console/vesk
emudisc=$build/tools/emudisc/orvek-emudisc
preload=$(ls "$build"/bench/preload/liborvek_fake_sr.so "$build"/tests/preload/liborvek_fake_sr.so 2>/dev/null | head -n 1)
for program in "$vesk" "$emudisc" "$preload"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "$program is missing: build it with 'make bench'" >&2; exit 1; }
done
need_tools readom xorriso cmp python3

image=$data/read-$megabytes.iso
medium=$data/read-medium-$megabytes
if [ ! -f "$image" ]; then
  mkdir -p "$data/read-tree"
  head -c "$((megabytes * 1024 * 1024 - 4 * 1024 * 1024))" /dev/urandom >"$data/read-tree/data.bin"
  xorriso -as mkisofs -quiet -o "$image.part" "$data/read-tree" 2>/dev/null
  mv "$image.part" "$image"
  rm -rf "$data/read-tree" "$medium"
fi
if [ ! -d "$medium" ]; then
  "$emudisc" press "$medium" --from "$image" --profile dvd-rom >/dev/null
fi
out=$data/read-out
mkdir -p "$out"
drives=$out/drives
echo "vendor=ORVEK product=\"EMU READER\" kind=reader medium=\"$medium\"" >"$drives"

# Each copy must be the pressed image before its time counts.
(cd "$out" && ORVEK_DRIVES=$drives ORVEK_REAL_DRIVES=0 "$vesk" ours.iso -i 1 >/dev/null)
cmp "$image" "$out/ours.iso"
(cd "$out" && env LD_PRELOAD="$preload" ORVEK_DRIVES="$drives" ORVEK_FAKE_SR_FIRST=7 \
  readom dev=/dev/sr7 f=readom.iso >/dev/null 2>&1)
cmp "$image" "$out/readom.iso"
rm -f "$out/ours.iso" "$out/readom.iso"

python3 "$bench_source/rounds.py" --runs "$runs" --label "reading a $megabytes MiB disc" \
  --before "rm -f '$out/ours.iso' '$out/readom.iso' '$out/cat.iso'; sync" \
  --version "readom=readom -version 2>&1 | grep '^readom'" \
  ours "cd '$out' && ORVEK_DRIVES='$drives' ORVEK_REAL_DRIVES=0 '$vesk' ours.iso -i 1" \
  readom "cd '$out' && LD_PRELOAD='$preload' ORVEK_DRIVES='$drives' ORVEK_FAKE_SR_FIRST=7 readom dev=/dev/sr7 f=readom.iso" \
  cat "cat '$medium/sectors.bin' >'$out/cat.iso'"
rm -f "$out/ours.iso" "$out/readom.iso" "$out/cat.iso"
