#!/bin/sh
# Loading a multi-boot container and building its boot-menu script and menu
# screen (orvek-mbi-bench), timed from inside the program: ours is a
# container of 50,000 items (more than a boot menu offers, so refused) against a container
# of one item; the refused container costs what the one-item container costs.
# (Information and help texts are held to one boot screen, so no container
# of many lines loads any more; the tests show such a one refused.)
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
for f in one items50k; do
  printf '%s: ' "$f"
  "$bench" load "$out/$f.mbi" | tail -n 1
done

rounds --label "a multi-boot container loaded and both texts built" \
  --own-time ours=load --own-time one=load \
  ours "'$bench' load '$out/items50k.mbi'" \
  one "'$bench' load '$out/one.mbi'"
rm -f "$out"/*.mbi
