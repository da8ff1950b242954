#!/bin/sh
# Opening an image of 100,000 files in one folder: the main window (until the
# folder's rows are painted, orvek-gui-open) against the console program
# opening the same image (vesk IMAGE): wall and processor time and peak
# memory, medians of RUNS interleaved rounds and of the same-round ratios
# (rounds.py). The window may cost at most 1.2 times the console's time and
# memory. A one-file image measures what each program costs before any image
# work (the window's is mostly loading Qt); the ratio of what remains, taken
# within each round, is printed too.
# The image is made by orvek-build from the tree (xorriso takes many minutes
# over 100,000 names in one folder).
#   bench/gui_open.sh        (GUI_FILES=100000 RUNS=9)
# Against an orvek-gui-open made from an earlier commit (BEFORE names it; it
# runs in the same rounds as "before"):
#   BEFORE=/path/orvek-gui-open bench/gui_open.sh
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${GUI_FILES:-100000}
runs=${RUNS:-9}
need_programs orvek-gui-open orvek-build
need_tools xorriso python3
vesk=${ORVEK_BUILD:-$bench_source/../build/bench}/console/vesk
[ -x "$vesk" ] || { echo "$vesk is missing" >&2; exit 1; }

tiny=$data/gui-tiny.iso
if [ ! -f "$tiny" ]; then
  mkdir -p "$data/gui-tiny" && echo one > "$data/gui-tiny/one.txt"
  xorriso -as mkisofs -quiet -o "$tiny" "$data/gui-tiny" 2>/dev/null
fi
tree=$data/gui-tree-$files
image=$data/gui-$files.iso
if [ ! -f "$image" ]; then
  make_tree "$tree" "$files" 1 small
  "$programs/orvek-build" "$tree/folder0000" "$image.part"
  mv "$image.part" "$image"
fi

shown=$("$programs/orvek-gui-open" "$image")
[ "$shown" = "$files rows" ] || { echo "the window showed $shown" >&2; exit 1; }

set --
if [ -n "${BEFORE:-}" ]; then
  [ -x "$BEFORE" ] || { echo "$BEFORE is no program" >&2; exit 1; }
  set -- before "'$BEFORE' '$image'"
fi

rounds --label "opening $files files in one folder, the window against the console" \
  --version "Qt=qtpaths6 --qt-version 2>/dev/null || qmake6 -query QT_VERSION" \
  --ratio ours-window-tiny/console-console-tiny --aside window-tiny --aside console-tiny \
  ${BEFORE:+--ratio before-window-tiny/console-console-tiny} \
  ours "'$programs/orvek-gui-open' '$image'" \
  console "'$vesk' '$image'" \
  window-tiny "'$programs/orvek-gui-open' '$tiny'" \
  console-tiny "'$vesk' '$tiny'" \
  "$@"
