#!/bin/sh
# Building an image of a large tree with Rock Ridge and Joliet: OrvekISO
# against xorriso and genisoimage, and against `cat` reading the same files
# and writing as many bytes. Prints wall time and peak memory of each and
# the ratios of ours to the others. Not part of the test suite.
#
#   bench/save_compare.sh [WORK_FOLDER]
# WORK_FOLDER (default /tmp/orvek-bench) receives the tree (made once:
# FILES files of 20 KiB in folders of 1000; FILES defaults to 100000) and
# the images. ORVEK_SAVE_BENCH names our program (default:
# build/bench/orvek-save-bench).
set -eu
work=${1:-/tmp/orvek-bench}
files=${FILES:-100000}
ours=${ORVEK_SAVE_BENCH:-build/bench/orvek-save-bench}
tree=$work/tree-$files
mkdir -p "$work"

if [ ! -d "$tree" ]; then
  echo "making $files files of 20 KiB in $tree"
  python3 - "$tree" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
block = os.urandom(20480 + 4096)
for i in range(count):
    folder = os.path.join(root, "d%04d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%06d.bin" % i), "wb") as out:
        start = i % 4096
        out.write(block[start:start + 20480])
PY
fi

# Runs a command three times from a warm cache and keeps the fastest run:
# "seconds kilobytes".
measure() {
  best=""
  for run in 1 2 3; do
    sync
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1
    line=$(cat "$work/time.txt")
    if [ -z "$best" ] || [ "$(echo "$line $best" | awk '{print ($1 < $3)}')" = 1 ]; then best=$line; fi
  done
  echo "$best"
}

find "$tree" -type f -exec cat {} + >/dev/null # warm the cache
r_ours=$(measure "$ours" "$tree" "$work/ours.iso")
r_xorriso=$(measure xorriso -as mkisofs -R -J -quiet -o "$work/xorriso.iso" "$tree")
r_genisoimage=$(measure genisoimage -quiet -R -J -o "$work/genisoimage.iso" "$tree")
r_cat=$(measure sh -c "find '$tree' -type f -print0 | sort -z | xargs -0 cat > '$work/cat.out'")

report() { echo "$2" | awk -v name="$1" '{printf "%-12s %8.2f s %9d KB\n", name, $1, $2}'; }
report ours "$r_ours"
report xorriso "$r_xorriso"
report genisoimage "$r_genisoimage"
report cat "$r_cat"
echo "$r_ours $r_xorriso $r_genisoimage $r_cat" | awk '{
  printf "time ours/xorriso %.2f  ours/genisoimage %.2f  ours/cat %.2f\n", $1/$3, $1/$5, $1/$7;
  printf "peak memory ours/xorriso %.2f  ours/genisoimage %.2f\n", $2/$4, $2/$6 }'
