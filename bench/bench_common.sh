# Shared by the bench scripts (sourced): where data and programs live,
# making a file tree once, and measuring runs.
#   ORVEK_BENCH_DIR  data folder (default bench/data; trees and images are kept)
#   ORVEK_BUILD      build folder configured with -DORVEK_BENCH=ON (default build/bench)
bench_source=$(cd "$(dirname "$0")" && pwd)
data=${ORVEK_BENCH_DIR:-$bench_source/data}
programs=${ORVEK_BUILD:-$bench_source/../build/bench}/bench
mkdir -p "$data"

need_programs() {
  for program in "$@"; do
    if [ ! -x "$programs/$program" ]; then
      echo "$programs/$program is missing: build it with 'make bench' or set ORVEK_BUILD" >&2
      exit 1
    fi
  done
}

need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
  done
}

# make_tree FOLDER FILES FOLDERS SIZE: FILES files spread evenly over FOLDERS
# folders; SIZE is a byte count, or "small" for sizes 0-999 that vary by file.
# Contents and times differ from file to file so nothing can be shared. A stamp file
# marks a finished tree, so an interrupted one is made again.
make_tree() {
  [ -f "$1.done" ] && return 0
  rm -rf "$1"
  echo "making $2 files in $3 folders under $1" >&2
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import os, sys
root, files, folders, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
per_folder = -(-files // folders)
block = os.urandom((1000 if size == "small" else int(size)) + 4096)
for i in range(files):
    folder = os.path.join(root, "folder%04d" % (i // per_folder))
    if i % per_folder == 0:
        os.makedirs(folder, exist_ok=True)
    length = i % 1000 if size == "small" else int(size)
    path = os.path.join(folder, "file_%06d.dat" % i)
    with open(path, "wb") as out:
        out.write(block[i % 4096:i % 4096 + length])
    # Every file its own time, as files collected over years have: records
    # that differ cannot share one copy in a reader's memory.
    os.utime(path, (1500000000 + i * 7, 1500000000 + i * 7))
PY
  touch "$1.done"
}

# peak_kb COMMAND...: the command's peak resident memory in KiB (output dropped).
peak_kb() {
  /usr/bin/time -f "%M" -o "$data/time.out" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  tail -n 1 "$data/time.out"
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# measure NAME OUTPUT COMMAND...: runs the command RUNS times, each time onto
# a fresh output with earlier writes flushed, and prints "NAME seconds KB"
# (the fastest time, the largest peak). Uses $runs and $data.
measure() {
  name=$1 output=$2
  shift 2
  best='' peak=0
  for _ in $(seq "$runs"); do
    rm -f "$output"
    sync
    /usr/bin/time -f "%e %M" -o "$data/time.out" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r seconds kb <"$data/time.out"
    best=$(awk -v a="$seconds" -v b="${best:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  rm -f "$output"
  echo "$name $best $peak"
}

# rounds NAME COMMAND ...: interleaved rounds of the commands (rounds.py),
# RUNS of them; one command is named "ours".
rounds() { python3 "$bench_source/rounds.py" --runs "${runs:-5}" "$@"; }

# time_ratios JSON: from hyperfine's export, where one command is named
# "ours", the mean times and the ratios of ours to each other command and
# to the fastest of them.
time_ratios() {
  python3 - "$1" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours = runs.pop("ours")
print("time   ours %.3f s" % ours, " ".join("%s %.3f s" % kv for kv in runs.items()))
print("time   ours/" + " ours/".join("%s %.2f" % (name, ours / t) for name, t in runs.items()),
      "| ours/fastest %.2f" % (ours / min(runs.values())))
PY
}

# round_ratios FILE: from rows "program wall user system peak-KB", one per
# run, where one program is named "ours", the median wall time, the median
# user + system time and the largest peak memory of each, with the ratios of
# ours to each other program and to the lowest of them.
round_ratios() {
  python3 - "$1" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, wall, user, system, kb = line.split()
    runs.setdefault(name, []).append((float(wall), float(user) + float(system), int(kb)))
figures = {name: (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                  max(r[2] for r in rows)) for name, rows in runs.items()}
ours = figures.pop("ours")
for label, i, unit in (("time", 0, "s"), ("cpu", 1, "s"), ("memory", 2, "KB")):
    print("%-6s ours %g %s " % (label, ours[i], unit) + " ".join("%s %g %s" % (n, f[i], unit) for n, f in figures.items()))
    print("%-6s ours/" % label + " ours/".join("%s %.2f" % (n, ours[i] / f[i]) for n, f in figures.items()),
          "| ours/fastest %.2f" % (ours[i] / min(f[i] for f in figures.values())))
PY
}
