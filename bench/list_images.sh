#!/bin/sh
# Listing a large image with Rock Ridge and Joliet: orvek-list against
# isoinfo, bsdtar, 7z and xorriso (wall and processor time and peak memory,
# medians of interleaved rounds, rounds.py). Prints the figures and the ratios of ours to them, and
# our peak memory per entry of the image.
#   bench/list_images.sh        (LIST_FILES=100000 LIST_FOLDERS=1000 RUNS=10)
# The scaling check runs the same on an image ten times larger, made the
# same way (`make bench` runs both):
#   LIST_FILES=1000000 RUNS=5 bench/list_images.sh
# Its tree takes several GB under bench/data while the image (2.2 GB) is
# made from it; the tree is removed once the image is there.
# With LIST_UDF=1 the image has UDF beside plain ISO 9660 names (no Rock
# Ridge, no Joliet), so ours reads its tree through UDF; it is measured
# against ours on the Rock Ridge + Joliet image of the same tree, 7z (which
# reads the UDF side too) and bsdtar (which lists the ISO 9660 side):
#   LIST_UDF=1 bench/list_images.sh
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${LIST_FILES:-100000}
folders=${LIST_FOLDERS:-1000}
runs=${RUNS:-10}
need_programs orvek-list
need_tools xorriso isoinfo bsdtar 7z python3

tree=$data/list-tree-$files
image=$data/list-$files.iso
if [ ! -f "$image" ]; then
  make_tree "$tree" "$files" "$folders" small
  xorriso -as mkisofs -R -J -quiet -o "$image.part" "$tree" 2>/dev/null
  mv "$image.part" "$image"
fi
# The tree is only needed while an image is made from it (make_tree makes
# it again for the UDF image).
rm -rf "$tree" "$tree.done"

# Ours must see every file under its full name before its speed counts.
check_listed() {
  listed=$("$programs/orvek-list" "$1" | grep -c ' /folder[0-9]*/file_[0-9]*\.dat$' || true)
  [ "$listed" = "$files" ] || { echo "orvek-list found $listed of $files files in $1" >&2; exit 1; }
}
check_listed "$image"

if [ "${LIST_UDF:-0}" = 1 ]; then
  need_tools genisoimage
  udf=$data/list-udf-$files.iso
  if [ ! -f "$udf" ]; then
    make_tree "$tree" "$files" "$folders" small
    genisoimage -udf -quiet -o "$udf.part" "$tree" 2>/dev/null
    mv "$udf.part" "$udf"
    rm -rf "$tree" "$tree.done"
  fi
  check_listed "$udf"
  rounds --label "listing $files files through UDF" \
    ours "'$programs/orvek-list' '$udf'" \
    ours-rock-ridge "'$programs/orvek-list' '$image'" \
    7z "7z l '$udf'" \
    bsdtar "bsdtar -tvf '$udf'" | tee "$data/list-udf.txt"
  entries=$("$programs/orvek-list" "$udf" | wc -l)
  awk -v n="$entries" '$2 == "wall" && ($1 == "ours" || $1 == "ours-rock-ridge") { t[$1] = $3 }
    END { printf "time   ours per entry %.2f us through UDF, %.2f us through Rock Ridge\n", t["ours"] * 1e6 / n, t["ours-rock-ridge"] * 1e6 / n }' "$data/list-udf.txt"
  exit 0
fi

rounds --label "listing $files files" \
  --version "isoinfo=isoinfo -version 2>&1" --version "bsdtar=bsdtar --version" \
  --version "7z=7z i | grep -m1 7-Zip" --version "xorriso=xorriso -version 2>&1 | head -n 1" \
  ours "'$programs/orvek-list' '$image'" \
  isoinfo "isoinfo -R -l -i '$image'" \
  bsdtar "bsdtar -tvf '$image'" \
  7z "7z l '$image'" \
  xorriso "xorriso -indev '$image' -find / -exec lsdl" | tee "$data/list.txt"
m_ours=$(peak_kb "$programs/orvek-list" "$image")
m_xorriso=$(peak_kb xorriso -indev "$image" -find / -type f)
m_isoinfo=$(peak_kb isoinfo -R -l -i "$image")
echo "memory ours $m_ours KB  isoinfo $m_isoinfo KB  xorriso $m_xorriso KB  ours/xorriso $(ratio "$m_ours" "$m_xorriso")"
# Per entry: our peak over our peak on an image of one file, divided by the
# entries (files and folders) of the large image.
small=$data/list-1.iso
if [ ! -f "$small" ]; then
  make_tree "$data/list-tree-1" 1 1 small
  xorriso -as mkisofs -R -J -quiet -o "$small.part" "$data/list-tree-1" 2>/dev/null
  mv "$small.part" "$small"
fi
m_small=$(peak_kb "$programs/orvek-list" "$small")
entries=$("$programs/orvek-list" "$image" | wc -l)
echo "time   ours per entry $(awk -v n="$entries" '$1 == "ours" && $2 == "wall" { printf "%.2f", $3 * 1e6 / n }' "$data/list.txt") us"
echo "memory ours per entry $(awk -v m="$m_ours" -v s="$m_small" -v n="$entries" 'BEGIN { printf "%.0f", (m - s) * 1024 / n }') bytes ($entries entries, $m_small KB for one file)"
