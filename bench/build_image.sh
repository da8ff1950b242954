#!/bin/sh
# Building an image of a large tree with Rock Ridge and Joliet: orvek-build
# against xorriso and genisoimage, with `cat` of the same files into a file
# of the image's byte count as the floor. Wall and processor time and peak
# memory of each, medians of RUNS interleaved rounds (warm cache; every
# output removed and the disk synced before each run), and the medians of
# ours/each taken within the same round.
#   bench/build_image.sh    (BUILD_FILES=100000 BUILD_FOLDERS=1000 FILE_BYTES=20480 RUNS=5)
# Large files, where the copy itself is the cost (1 GiB in 16 files):
#   BUILD_FILES=16 BUILD_FOLDERS=1 FILE_BYTES=67108864 bench/build_image.sh
# Many small files of 0-999 bytes, against an orvek-build made from an
# earlier commit (BEFORE names it; it runs in the same rounds as "before"):
#   BUILD_FILES=10000 BUILD_FOLDERS=100 FILE_BYTES=small BEFORE=/path/orvek-build bench/build_image.sh
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${BUILD_FILES:-100000}
folders=${BUILD_FOLDERS:-1000}
bytes=${FILE_BYTES:-20480}
runs=${RUNS:-5}
need_programs orvek-build
need_tools xorriso genisoimage isoinfo python3

tree=$data/build-tree-$files-$bytes
make_tree "$tree" "$files" "$folders" "$bytes"
out=$data/build-out
mkdir -p "$out"


find "$tree" -type f -exec cat {} + >/dev/null # the same warm cache for everyone

# Ours must hold every file under its Rock Ridge name for its time to count.
"$programs/orvek-build" "$tree" "$out/ours.iso"
image_bytes=$(stat -c %s "$out/ours.iso")
found=$(isoinfo -R -f -i "$out/ours.iso" | grep -c '^/folder[0-9]*/file_[0-9]*\.dat$' || true)
rm -f "$out/ours.iso"
[ "$found" = "$files" ] || { echo "our image holds $found of $files files" >&2; exit 1; }
if [ "$bytes" = small ]; then
  data_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')
else
  data_bytes=$((files * bytes))
fi
set --
if [ -n "${BEFORE:-}" ]; then
  [ -x "$BEFORE" ] || { echo "$BEFORE is no program" >&2; exit 1; }
  set -- before "'$BEFORE' '$tree' '$out/before.iso'"
fi

# The floor, cat: read the same files, write as many bytes as our image holds.
rounds --label "building from $files files of $bytes bytes (image $image_bytes bytes)" \
  --before "rm -f '$out'/*.iso '$out/cat.out'; sync" \
  --version "genisoimage=genisoimage -version 2>&1" --version "xorriso=xorriso -version 2>&1 | head -n 1" \
  ours "'$programs/orvek-build' '$tree' '$out/ours.iso'" \
  xorriso "xorriso -as mkisofs -R -J -quiet -o '$out/xorriso.iso' '$tree'" \
  genisoimage "genisoimage -quiet -R -J -o '$out/genisoimage.iso' '$tree'" \
  cat "find '$tree' -type f -print0 | sort -z | xargs -0 cat >'$out/cat.out' &&
    head -c $((image_bytes - data_bytes)) /dev/zero >>'$out/cat.out'" \
  "$@"
rm -f "$out"/*.iso "$out/cat.out"
