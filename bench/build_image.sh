#!/bin/sh
# Building an image of a large tree with Rock Ridge and Joliet: orvek-build
# against xorriso and genisoimage, with `cat` of the same files into a file
# of the image's byte count as the floor. Wall time (the best of RUNS, warm
# cache) and peak memory of each, and the ratios of ours to the others.
#   bench/build_image.sh    (BUILD_FILES=100000 BUILD_FOLDERS=1000 FILE_BYTES=20480 RUNS=3)
# Large files, where the copy itself is the cost (1 GiB in 16 files):
#   BUILD_FILES=16 BUILD_FOLDERS=1 FILE_BYTES=67108864 bench/build_image.sh
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${BUILD_FILES:-100000}
folders=${BUILD_FOLDERS:-1000}
bytes=${FILE_BYTES:-20480}
runs=${RUNS:-3}
need_programs orvek-build
need_tools xorriso genisoimage isoinfo python3

tree=$data/build-tree-$files-$bytes
make_tree "$tree" "$files" "$folders" "$bytes"
out=$data/build-out
mkdir -p "$out"


find "$tree" -type f -exec cat {} + >/dev/null # the same warm cache for everyone

# Ours once more at the end of the run, kept for the check below.
results=$(
  measure ours "$out/ours.iso" "$programs/orvek-build" "$tree" "$out/ours.iso"
  measure xorriso "$out/xorriso.iso" xorriso -as mkisofs -R -J -quiet -o "$out/xorriso.iso" "$tree"
  measure genisoimage "$out/genisoimage.iso" genisoimage -quiet -R -J -o "$out/genisoimage.iso" "$tree"
)
"$programs/orvek-build" "$tree" "$out/ours.iso"
image_bytes=$(stat -c %s "$out/ours.iso")
data_bytes=$((files * bytes))
# The floor: read the same files, write as many bytes as our image holds.
results="$results
$(measure cat "$out/cat.out" sh -c "find '$tree' -type f -print0 | sort -z | xargs -0 cat >'$out/cat.out' &&
  head -c $((image_bytes - data_bytes)) /dev/zero >>'$out/cat.out'")"

# Ours must hold every file under its Rock Ridge name for its time to count.
found=$(isoinfo -R -f -i "$out/ours.iso" | grep -c '^/folder[0-9]*/file_[0-9]*\.dat$' || true)
rm -f "$out/ours.iso"
[ "$found" = "$files" ] || { echo "our image holds $found of $files files" >&2; exit 1; }

echo "$results" | awk -v image="$image_bytes" '
  { time[$1] = $2; peak[$1] = $3; order[NR] = $1 }
  END {
    printf "image %d bytes\n", image
    for (i = 1; i <= NR; ++i) printf "%-12s %8.2f s %9d KB\n", order[i], time[order[i]], peak[order[i]]
    printf "time   ours/xorriso %.2f  ours/genisoimage %.2f  ours/cat %.2f\n",
      time["ours"] / time["xorriso"], time["ours"] / time["genisoimage"], time["ours"] / time["cat"]
    printf "memory ours/xorriso %.2f  ours/genisoimage %.2f\n",
      peak["ours"] / peak["xorriso"], peak["ours"] / peak["genisoimage"]
  }'
