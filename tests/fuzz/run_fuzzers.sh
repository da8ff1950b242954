#!/bin/sh
# Runs every fuzz target for FUZZ_SECONDS (default 300) on a copy of its
# committed corpus. New inputs stay in the build folder; a crash leaves its
# input there too (crash-*): commit it under corpus/<target>/ with the fix.
# Usage: tests/fuzz/run_fuzzers.sh [build folder]   (default build/fuzz)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/fuzz}
# Absolute: the targets run from their work folders.
mkdir -p "$build"
build=$(cd "$build" && pwd)
seconds=${FUZZ_SECONDS:-300}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEK_FUZZ=ON >/dev/null
targets=$(cd "$here" && ls *_target.cpp | sed 's/_target\.cpp$//')
for target in $targets; do
  cmake --build "$build" --target "fuzz_$target"
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus"
  cp -n "$here/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
  echo "fuzzing $target for $seconds s"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2048 \
    -timeout=20 corpus)
done
