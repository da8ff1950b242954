#!/bin/sh
# Scanning a large Video CD MPEG stream against reading it with cat, both on
# the same warm file: wall and processor time, medians of RUNS interleaved
# rounds and of the same-round ratios (rounds.py). The scan should reach at
# least half of cat's speed (ratio 2.00 or below).
#   bench/mpeg_scan.sh        (MPEG_SCAN_MB=700 RUNS=9)
set -eu
. "$(dirname "$0")/bench_common.sh"
megabytes=${MPEG_SCAN_MB:-700}
runs=${RUNS:-9}
need_programs orvek-mpeg-scan
need_tools ffmpeg python3

# Ten seconds of picture and tone, repeated up to the size: the scanner reads
# every pack whatever it holds.
piece=$data/vcd-piece.mpg
stream=$data/vcd-$megabytes.mpg
if [ ! -f "$piece" ]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=10:size=352x288:rate=25 \
    -f lavfi -i sine=duration=10 -target pal-vcd "$piece.part.mpg"
  mv "$piece.part.mpg" "$piece"
fi
if [ ! -f "$stream" ]; then
  python3 - "$piece" "$stream.part" "$megabytes" <<'PY'
import sys
piece = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as out:
    written = 0
    while written < int(sys.argv[3]) << 20:
        out.write(piece)
        written += len(piece)
PY
  mv "$stream.part" "$stream"
fi

"$programs/orvek-mpeg-scan" "$stream" >/dev/null || { echo "the scan failed" >&2; exit 1; }
rounds --label "scanning a $megabytes MiB MPEG stream as a Video CD track" --warmup 2 \
  --version "cat=cat --version" \
  ours "'$programs/orvek-mpeg-scan' '$stream'" \
  cat "cat '$stream' >/dev/null"
