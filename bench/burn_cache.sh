#!/bin/sh
# Burning a 4 GiB image file to the emulated DVD+RW from the burn dialog
# (orvek-burn-bench: the burn thread fed by the read-ahead cache) against
# copying the same bytes with cat into the medium's sector file: wall time
# and peak memory. The burn should keep at least 0.8 times cat's rate, with
# memory that does not grow with the image.
# cat copies inside the kernel (copy_file_range), so no byte passes through
# its memory; dd with 64 KiB blocks, the size of the burn's writes, shows
# what reading and writing through a program's memory costs on the same
# machine.
#   bench/burn_cache.sh        (BURN_MIB=4096 RUNS=3)
set -eu
. "$(dirname "$0")/bench_common.sh"
mib=${BURN_MIB:-4096}
runs=${RUNS:-3}
need_programs orvek-burn-bench
need_tools python3 xorriso dd
emudisc=${ORVEK_BUILD:-$bench_source/../build/bench}/tools/emudisc/orvek-emudisc
[ -x "$emudisc" ] || { echo "$emudisc is missing" >&2; exit 1; }

# An ISO volume of one small file followed by MiB after MiB of random bytes:
# the reader opens it as an image and the burn sends every sector.
make_image() {
  [ -f "$2" ] && return 0
  echo "making a $1 MiB image" >&2
  mkdir -p "$data/burn-tree" && echo "burn bench" >"$data/burn-tree/readme.txt"
  xorriso -as mkisofs -quiet -o "$2.part" "$data/burn-tree" 2>/dev/null
  python3 - "$2.part" "$1" <<'PY'
import os, sys
block = os.urandom(1 << 20)
with open(sys.argv[1], "ab") as out:
    for i in range(int(sys.argv[2])):
        # Each MiB differs from the last, so no layer can share pages.
        out.write(block[i % 4096:] + block[:i % 4096])
PY
  mv "$2.part" "$2"
}
image=$data/burn-$mib.iso
small=$data/burn-$((mib / 8)).iso
make_image "$mib" "$image"
make_image $((mib / 8)) "$small"

medium=$data/burn-medium
drives=$data/burn-drives
echo "vendor=ORVEK product=\"EMU WRITER\" medium=\"$medium\"" >"$drives"

new_medium() {
  rm -rf "$medium"
  "$emudisc" new "$medium" --profile dvd+rw >/dev/null
}

# timed COMMAND: runs it onto a fresh blank medium and prints its wall
# time and peak memory (KB).
timed() {
  new_medium
  sync
  /usr/bin/time -f "%e %M" -o "$data/time.out" sh -c "$1" >/dev/null 2>"$data/burn.err" ||
    { cat "$data/burn.err" >&2; exit 1; }
  cat "$data/time.out"
}
# fastest A B: the smaller, B unset counting as A.
fastest() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

# Each run starts from a blank disc; the fastest time and largest peak count.
best_burn='' peak_burn=0 best_cat='' peak_cat=0 best_dd='' peak_dd=0
for _ in $(seq "$runs"); do
  set -- $(timed "ORVEK_DRIVES='$drives' ORVEK_REAL_DRIVES=0 '$programs/orvek-burn-bench' '$image'")
  best_burn=$(fastest "$1" "$best_burn")
  [ "$2" -gt "$peak_burn" ] && peak_burn=$2
  cmp -n "$(stat -c %s "$image")" "$image" "$medium/sectors.bin" || { echo "the disc differs from the image" >&2; exit 1; }

  set -- $(timed "cat '$image' > '$medium/sectors.bin'")
  best_cat=$(fastest "$1" "$best_cat")
  [ "$2" -gt "$peak_cat" ] && peak_cat=$2

  set -- $(timed "dd if='$image' of='$medium/sectors.bin' bs=64K status=none")
  best_dd=$(fastest "$1" "$best_dd")
  [ "$2" -gt "$peak_dd" ] && peak_dd=$2
done
# Memory must not grow with the image: the same burn of an eighth of it.
new_medium
ORVEK_DRIVES=$drives ORVEK_REAL_DRIVES=0 /usr/bin/time -f "%e %M" -o "$data/time.out" \
  "$programs/orvek-burn-bench" "$small" >/dev/null 2>"$data/burn.err" || { cat "$data/burn.err" >&2; exit 1; }
read -r seconds peak_small <"$data/time.out"
rm -rf "$medium"

echo "time   burn $best_burn s  cat $best_cat s  dd $best_dd s  burn rate / cat rate $(ratio "$best_cat" "$best_burn")  burn rate / dd rate $(ratio "$best_dd" "$best_burn")"
echo "memory burn $peak_burn KB ($((mib / 8)) MiB image: $peak_small KB)  cat $peak_cat KB  dd $peak_dd KB"
