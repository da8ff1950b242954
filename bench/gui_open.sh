#!/bin/sh
# Opening an image of 100,000 files in one folder: the main window (until the
# folder's rows are painted, orvek-gui-open) against the console program
# opening the same image (vesk IMAGE), wall time (hyperfine) and peak memory.
# The window may cost at most 1.2 times the console's time and memory. A
# one-file image measures what each program costs before any image work
# (the window's is mostly loading Qt); the ratio of what remains is printed too.
#   bench/gui_open.sh        (GUI_FILES=100000 RUNS=5)
set -eu
. "$(dirname "$0")/bench_common.sh"
files=${GUI_FILES:-100000}
runs=${RUNS:-5}
need_programs orvek-gui-open
need_tools xorriso hyperfine python3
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
  xorriso -as mkisofs -R -J -quiet -o "$image.part" "$tree/folder0000" 2>/dev/null
  mv "$image.part" "$image"
fi

shown=$("$programs/orvek-gui-open" "$image")
[ "$shown" = "$files rows" ] || { echo "the window showed $shown" >&2; exit 1; }

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$data/gui-open.json" \
  -n window "'$programs/orvek-gui-open' '$image'" \
  -n console "'$vesk' '$image'" \
  -n window-tiny "'$programs/orvek-gui-open' '$tiny'" \
  -n console-tiny "'$vesk' '$tiny'" >&2
python3 - "$data/gui-open.json" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
print("time   window %.3f s  console %.3f s  window/console %.2f" % (runs["window"], runs["console"],
                                                                    runs["window"] / runs["console"]))
window = runs["window"] - runs["window-tiny"]
console = runs["console"] - runs["console-tiny"]
print("time beyond a one-file image: window %.3f s  console %.3f s  window/console %.2f" % (window, console,
                                                                                           window / console))
PY
m_window=$(peak_kb "$programs/orvek-gui-open" "$image")
m_console=$(peak_kb "$vesk" "$image")
echo "memory window $m_window KB  console $m_console KB  window/console $(ratio "$m_window" "$m_console")"
b_window=$(peak_kb "$programs/orvek-gui-open" "$tiny")
b_console=$(peak_kb "$vesk" "$tiny")
echo "memory beyond a one-file image: window $((m_window - b_window)) KB  console $((m_console - b_console)) KB " \
  " window/console $(ratio $((m_window - b_window)) $((m_console - b_console)))"
