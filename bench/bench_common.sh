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

# rounds NAME COMMAND ...: interleaved rounds of the commands (rounds.py),
# RUNS of them; one command is named "ours".
rounds() { python3 "$bench_source/rounds.py" --runs "${runs:-5}" "$@"; }
