#!/bin/sh
# Extracting a whole image with Rock Ridge and Joliet into an empty folder:
# vesk -x against 7z, bsdtar and xorriso (osirrox). Wall and processor
# time and peak memory, medians of RUNS interleaved rounds and of the
# same-round ratios of ours to each peer (rounds.py), each run into a fresh
# folder with earlier writes flushed. Two cases:
#   small  100,000 files of 0-999 bytes in 1,000 folders (the cost is per file)
#   large  16 files of 256 MiB of random bytes, 4 GiB (the cost is the copy)
#   bench/extract_images.sh   (EXTRACT_CASES="small large" RUNS=5)
# The counts and sizes can be changed:
#   SMALL_FILES=100000 SMALL_FOLDERS=1000 LARGE_FILES=16 LARGE_BYTES=268435456
set -eu
. "$(dirname "$0")/bench_common.sh"
cases=${EXTRACT_CASES:-small large}
runs=${RUNS:-5}
vesk=${ORVEK_BUILD:-$bench_source/../build/bench}/console/vesk
[ -x "$vesk" ] || { echo "$vesk is missing: build it with 'make bench' or set ORVEK_BUILD" >&2; exit 1; }
need_tools xorriso bsdtar 7z python3
out=$data/extract-out
fresh="rm -rf '$out' && mkdir -p '$out'"

# extract_case NAME FILES FOLDERS SIZE: one image of FILES files (SIZE as
# make_tree takes it) extracted by ours and by each peer.
extract_case() {
  name=$1 files=$2 folders=$3 bytes=$4
  tree=$data/extract-tree-$files-$bytes
  image=$data/extract-$files-$bytes.iso
  if [ ! -f "$image" ]; then
    make_tree "$tree" "$files" "$folders" "$bytes"
    xorriso -as mkisofs -R -J -quiet -o "$image.part" "$tree" 2>/dev/null
    mv "$image.part" "$image"
  fi
  echo "== $name: $files files of $bytes bytes in $folders folders" >&2

  # Ours must give back every file whole before its speed counts.
  sh -c "$fresh"
  "$vesk" "$image" -x "$out" '*' >/dev/null
  diff -r "$tree" "$out" >/dev/null || { echo "vesk extracted a different tree" >&2; exit 1; }

  # Each run goes into a fresh folder with earlier writes flushed first
  # (the large case writes more than the kernel keeps unwritten, so its
  # wall time also waits on the disk).
  rounds --label "extracting $files files of $bytes bytes in $folders folders ($name)" --before "$fresh && sync" \
    --version "7z=7z i | grep -m 1 '7-Zip'" --version "bsdtar=bsdtar --version" --version "xorriso=xorriso -version" \
    ours "'$vesk' '$image' -x '$out' '*'" \
    7z "7z x -y -bd '-o$out' '$image'" \
    bsdtar "bsdtar -xf '$image' -C '$out'" \
    xorriso "xorriso -osirrox on -indev '$image' -extract / '$out'"
  rm -rf "$out"
}

for case in $cases; do
  case $case in
  small) extract_case small "${SMALL_FILES:-100000}" "${SMALL_FOLDERS:-1000}" small ;;
  large) extract_case large "${LARGE_FILES:-16}" 1 "${LARGE_BYTES:-268435456}" ;;
  *) echo "unknown case $case (small, large)" >&2; exit 1 ;;
  esac
done
