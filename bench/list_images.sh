#!/bin/sh
# Listing a large image with Rock Ridge and Joliet: orvek-list against
# isoinfo, bsdtar and 7z (wall time, hyperfine), and against xorriso (peak
# memory). Prints the figures and the ratios of ours to them.
#   bench/list_images.sh        (LIST_FILES=100000 LIST_FOLDERS=1000 RUNS=10)
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${LIST_FILES:-100000}
folders=${LIST_FOLDERS:-1000}
runs=${RUNS:-10}
need_programs orvek-list
need_tools xorriso isoinfo bsdtar 7z hyperfine python3

tree=$data/list-tree-$files
image=$data/list-$files.iso
if [ ! -f "$image" ]; then
  make_tree "$tree" "$files" "$folders" small
  xorriso -as mkisofs -R -J -quiet -o "$image.part" "$tree" 2>/dev/null
  mv "$image.part" "$image"
fi

# Ours must see every file under its Rock Ridge name before its speed counts.
listed=$("$programs/orvek-list" "$image" | grep -c ' /folder[0-9]*/file_[0-9]*\.dat$' || true)
[ "$listed" = "$files" ] || { echo "orvek-list found $listed of $files files" >&2; exit 1; }

hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$data/list.json" \
  -n ours "'$programs/orvek-list' '$image'" \
  -n isoinfo "isoinfo -R -l -i '$image'" \
  -n bsdtar "bsdtar -tvf '$image'" \
  -n 7z "7z l '$image'" >&2

time_ratios "$data/list.json"
m_ours=$(peak_kb "$programs/orvek-list" "$image")
m_xorriso=$(peak_kb xorriso -indev "$image" -find / -type f)
echo "memory ours $m_ours KB  xorriso $m_xorriso KB  ours/xorriso $(ratio "$m_ours" "$m_xorriso")"
