#!/bin/sh
# Extracting a whole image with Rock Ridge and Joliet into an empty folder:
# vesk -x against 7z, bsdtar and xorriso (osirrox). Wall time (hyperfine,
# each run into a fresh folder) and peak memory, and the ratios of ours to
# each peer and to the fastest of them.
#   bench/extract_images.sh   (EXTRACT_FILES=100000 EXTRACT_FOLDERS=1000 FILE_BYTES=small RUNS=5)
# Large files, where the copy itself is the cost (1 GiB in 16 files):
#   EXTRACT_FILES=16 EXTRACT_FOLDERS=1 FILE_BYTES=67108864 bench/extract_images.sh
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${EXTRACT_FILES:-100000}
folders=${EXTRACT_FOLDERS:-1000}
bytes=${FILE_BYTES:-small}
runs=${RUNS:-5}
vesk=${ORVEK_BUILD:-$bench_source/../build/bench}/console/vesk
[ -x "$vesk" ] || { echo "$vesk is missing: build it with 'make bench' or set ORVEK_BUILD" >&2; exit 1; }
need_tools xorriso bsdtar 7z hyperfine python3

tree=$data/extract-tree-$files-$bytes
image=$data/extract-$files-$bytes.iso
if [ ! -f "$image" ]; then
  make_tree "$tree" "$files" "$folders" "$bytes"
  xorriso -as mkisofs -R -J -quiet -o "$image.part" "$tree" 2>/dev/null
  mv "$image.part" "$image"
fi
out=$data/extract-out
fresh="rm -rf '$out' && mkdir -p '$out'"

# Ours must give back every file whole before its speed counts.
sh -c "$fresh"
"$vesk" "$image" -x "$out" '*' >/dev/null
diff -r "$tree" "$out" >/dev/null || { echo "vesk extracted a different tree" >&2; exit 1; }

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$data/extract.json" --prepare "$fresh" \
  -n ours "'$vesk' '$image' -x '$out' '*'" \
  -n 7z "7z x -y -bd '-o$out' '$image'" \
  -n bsdtar "bsdtar -xf '$image' -C '$out'" \
  -n xorriso "xorriso -osirrox on -indev '$image' -extract / '$out'" >&2

time_ratios "$data/extract.json"
sh -c "$fresh"
m_ours=$(peak_kb "$vesk" "$image" -x "$out" '*')
sh -c "$fresh"
m_7z=$(peak_kb 7z x -y -bd "-o$out" "$image")
sh -c "$fresh"
m_bsdtar=$(peak_kb bsdtar -xf "$image" -C "$out")
sh -c "$fresh"
m_xorriso=$(peak_kb xorriso -osirrox on -indev "$image" -extract / "$out")
rm -rf "$out"
echo "memory ours $m_ours KB  7z $m_7z KB  bsdtar $m_bsdtar KB  xorriso $m_xorriso KB"
