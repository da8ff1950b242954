#!/bin/sh
# Saving a new 1.44 MB floppy image of FAT_FILES small files (in 10
# folders): orvek-fat-bench against mkfs.fat followed by mcopy of the same
# tree. Wall and processor time and peak memory, medians of RUNS interleaved
# rounds and of the same-round ratios. Ours must pass fsck.fat and hold
# every file, as mdir lists them.
#   bench/fat_save.sh        (FAT_FILES=2000 RUNS=9)
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${FAT_FILES:-2000}
runs=${RUNS:-9}
need_programs orvek-fat-bench
need_tools mkfs.fat mcopy mdir fsck.fat python3

tree=$data/fat-tree-$files
if [ ! -f "$tree.done" ]; then
  rm -rf "$tree"
  python3 - "$tree" "$files" <<'PY'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    folder = os.path.join(root, "folder%d" % (i % 10))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "file_%05d.txt" % i)
    with open(path, "wb") as out:
        out.write(bytes((i + k) % 251 for k in range(i % 400)))
    os.utime(path, (1500000000 + i * 7, 1500000000 + i * 7))
PY
  touch "$tree.done"
fi
out=$data/fat-out
mkdir -p "$out"

"$programs/orvek-fat-bench" "$tree" "$out/ours.img"
fsck.fat -n "$out/ours.img" >/dev/null
held=$(MTOOLS_SKIP_CHECK=1 mdir -/ -b -i "$out/ours.img" ::/ | grep -c 'file_[0-9]*\.txt$' || true)
[ "$held" = "$files" ] || { echo "our floppy holds $held of $files files" >&2; exit 1; }
# The new image's work copy is gone once the program ends.
left=$(find "$out" -name '*.ima')
[ -z "$left" ] || { echo "orvek-fat-bench left $left behind" >&2; exit 1; }

rounds --label "a floppy of $files files" --before "rm -f '$out'/*.img" \
  --version "dosfstools=dpkg-query -W -f='${Version}' dosfstools" --version "mcopy=mcopy -V | head -n 1" \
  ours "'$programs/orvek-fat-bench' '$tree' '$out/ours.img'" \
  mkfs.fat+mcopy "mkfs.fat -C '$out/peer.img' 1440 >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -s -i '$out/peer.img' '$tree'/* ::/"
rm -f "$out"/*.img
