#!/bin/sh
# Burning a 4 GiB image file to the emulated DVD+RW from the burn dialog
# (orvek-burn-bench: the burn thread fed by the read-ahead cache) against
# copying the same bytes with cat into the medium's sector file, and the
# console's burn of the same image (`vesk IMAGE -b 1`, fed by the same
# read-ahead cache; its whole run, with --ratio vesk/cat): wall and
# processor time and peak memory, medians of RUNS interleaved rounds and of
# the same-round ratios (rounds.py), each run onto a fresh blank medium
# with earlier writes flushed. The burn's time is its own, from the click on
# Burn to the end of the run (the program's whole run, which also loads Qt,
# is shown beside it); cat's and dd's are their whole runs. The burn should keep at least 0.9 times
# cat's rate (ours/cat wall 1.11 or below), with memory that does not grow
# with the image; the console's burn should stay within 1.25 times cat's.
# cat copies inside the kernel (copy_file_range), so no byte passes through
# its memory; dd with 64 KiB blocks, the size of the burn's writes, shows
# what reading and writing through a program's memory costs on the same
# machine.
#   bench/burn_cache.sh        (BURN_MIB=4096 RUNS=7)
set -eu
. "$(dirname "$0")/bench_common.sh"
mib=${BURN_MIB:-4096}
runs=${RUNS:-7}
need_programs orvek-burn-bench
need_tools python3 xorriso dd
emudisc=${ORVEK_BUILD:-$bench_source/../build/bench}/tools/emudisc/orvek-emudisc
vesk=${ORVEK_BUILD:-$bench_source/../build/bench}/console/vesk
for program in "$emudisc" "$vesk"; do
  [ -x "$program" ] || { echo "$program is missing" >&2; exit 1; }
done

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

new_medium="rm -rf '$medium' && '$emudisc' new '$medium' --profile dvd+rw >/dev/null"
burn="ORVEK_DRIVES='$drives' ORVEK_REAL_DRIVES=0 '$programs/orvek-burn-bench'"
console="ORVEK_DRIVES='$drives' ORVEK_REAL_DRIVES=0 '$vesk'"

# The burn must put the image on the disc before its time counts.
sh -c "$new_medium"
sh -c "$burn '$image'" >/dev/null 2>"$data/burn.err" || { cat "$data/burn.err" >&2; exit 1; }
cmp -n "$(stat -c %s "$image")" "$image" "$medium/sectors.bin" || { echo "the disc differs from the image" >&2; exit 1; }
sh -c "$new_medium"
sh -c "$console '$image' -b 1" >"$data/burn.err" 2>&1 || { cat "$data/burn.err" >&2; exit 1; }
cmp -n "$(stat -c %s "$image")" "$image" "$medium/sectors.bin" || { echo "vesk's disc differs from the image" >&2; exit 1; }

rounds --label "burning a $mib MiB image onto the emulated DVD+RW" --before "$new_medium && sync" --own-time ours=burn \
  --version "cat=cat --version" --version "dd=dd --version" --aside vesk --ratio vesk/cat \
  ours "$burn '$image'" \
  cat "cat '$image' >'$medium/sectors.bin'" \
  dd "dd if='$image' of='$medium/sectors.bin' bs=64K status=none" \
  vesk "$console '$image' -b 1"
# Memory must not grow with the image: the same burn of an eighth of it.
sh -c "$new_medium"
sync
peak_small=$(peak_kb sh -c "$burn '$small'")
rm -rf "$medium"
echo "  the burn of a $((mib / 8)) MiB image: peak $peak_small KB"
