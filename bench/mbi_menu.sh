#!/bin/sh
# Loading a multi-boot container and building its boot-menu script and menu
# screen (orvek-mbi-bench), timed from inside the program: a container of
# 1,000,000 empty information lines and one of 100,000, a container of 50,000
# items (more than a boot menu offers, so refused), each against a container
# of one item. The time of the lines grows with their count (the 1,000,000
# lines take about ten times the 100,000), and the refused container costs
# what the one-item container costs.
#   bench/mbi_menu.sh        (RUNS=5)
set -eu
. "$(dirname "$0")/bench_common.sh"
runs=${RUNS:-5}
need_programs orvek-mbi-bench
need_tools python3

out=$data/mbi
mkdir -p "$out"
bench=$programs/orvek-mbi-bench
"$bench" make "$out/one.mbi" 1 3
"$bench" make "$out/items50k.mbi" 50000 3
"$bench" make "$out/lines100k.mbi" 1 100000
"$bench" make "$out/lines1m.mbi" 1 1000000
for f in one items50k lines100k lines1m; do
  printf '%s: ' "$f"
  "$bench" load "$out/$f.mbi" | tail -n 1
done

rounds --label "a multi-boot container loaded and both texts built" \
  --own-time ours=load --own-time one=load --own-time items50k=load --own-time lines100k=load \
  --ratio ours/lines100k --ratio items50k/one \
  ours "'$bench' load '$out/lines1m.mbi'" \
  one "'$bench' load '$out/one.mbi'" \
  items50k "'$bench' load '$out/items50k.mbi'" \
  lines100k "'$bench' load '$out/lines100k.mbi'"
rm -f "$out"/*.mbi
