#!/bin/sh
# Building a DVD-Video image from a VIDEO_TS folder of large VOBs: ours
# against genisoimage -dvd-video, with `cat` of the same VOBs into one file
# as the floor. The folder has one title set of VOB_COUNT title VOBs of
# VOB_MB MiB each (default 4 x 1023 MiB: a 4 GiB disc) behind IFOs that
# declare exactly those sizes. Wall and processor time and peak memory,
# medians of RUNS interleaved rounds and of the same-round ratios of ours to
# the others (rounds.py), each run onto a fresh output with earlier writes
# flushed, from a warm cache.
#   bench/dvd_video_build.sh    (VOB_COUNT=4 VOB_MB=1023 RUNS=5)
set -eu
. "$(dirname "$0")/bench_common.sh"
count=${VOB_COUNT:-4}
megabytes=${VOB_MB:-1023}
runs=${RUNS:-5}
need_programs orvek-dvd-build
need_tools genisoimage xorriso python3

folder=$data/dvd-$count-$megabytes
if [ ! -f "$folder.done" ]; then
  rm -rf "$folder"
  mkdir -p "$folder/VIDEO_TS"
  echo "making $count VOBs of $megabytes MiB under $folder" >&2
  python3 - "$folder/VIDEO_TS" "$count" "$megabytes" <<'PY'
import os, struct, sys
folder, count, megabytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
vob_sectors = megabytes * 512
def header(ident, sectors, last_set, last_ifo, menu, word196):
    b = bytearray(sectors * 2048)
    b[0:12] = ident
    struct.pack_into('>I', b, 12, last_set)
    struct.pack_into('>I', b, 28, last_ifo)
    struct.pack_into('>I', b, 192, menu)
    struct.pack_into('>I', b, 196, word196)
    return b
manager = header(b'DVDVIDEO-VMG', 2, 3, 1, 0, 1)
struct.pack_into('>H', manager, 0x3e, 1)  # title sets (genisoimage walks them)
table = 2048
struct.pack_into('>HHI', manager, table, 1, 0, 8 + 12 - 1)
manager[table + 8] = 0x3c
manager[table + 9] = 1
manager[table + 14] = 1
manager[table + 15] = 1
struct.pack_into('>I', manager, table + 16, 4)
title_set = header(b'DVDVIDEO-VTS', 2, 2 + count * vob_sectors + 2 - 1, 1, 0, 2)
for name, data in (('VIDEO_TS.IFO', manager), ('VIDEO_TS.BUP', manager),
                   ('VTS_01_0.IFO', title_set), ('VTS_01_0.BUP', title_set)):
    open(os.path.join(folder, name), 'wb').write(data)
chunk = os.urandom(1 << 20)
for k in range(1, count + 1):
    with open(os.path.join(folder, 'VTS_01_%d.VOB' % k), 'wb') as out:
        for _ in range(megabytes):
            out.write(chunk)
PY
  mkdir -p "$folder/AUDIO_TS"
  touch "$folder.done"
fi
out=$data/dvd-out
mkdir -p "$out"

# Ours must place VIDEO_TS.IFO at 284 for its time to count.
"$programs/orvek-dvd-build" "$folder/VIDEO_TS/VIDEO_TS.IFO" "$out/ours.iso"
lba=$(xorriso -indev "$out/ours.iso" -find /VIDEO_TS/VIDEO_TS.IFO -exec report_lba -- 2>/dev/null |
  awk -F, '/File data lba/ { gsub(/ /, "", $2); print $2 }')
rm -f "$out/ours.iso"
[ "$lba" = 284 ] || { echo "VIDEO_TS.IFO of our image is at $lba, not 284" >&2; exit 1; }

cat "$folder"/VIDEO_TS/*.VOB >/dev/null # the same warm cache for everyone
rounds --label "a DVD-Video image of $count VOBs of $megabytes MiB" \
  --before "rm -f '$out/ours.iso' '$out/genisoimage.iso' '$out/cat.out'; sync" \
  --version "genisoimage=genisoimage --version" --version "cat=cat --version" \
  ours "'$programs/orvek-dvd-build' '$folder/VIDEO_TS/VIDEO_TS.IFO' '$out/ours.iso'" \
  genisoimage "genisoimage -quiet -dvd-video -o '$out/genisoimage.iso' '$folder'" \
  cat "cat '$folder'/VIDEO_TS/*.VOB >'$out/cat.out'"
rm -f "$out/ours.iso" "$out/genisoimage.iso" "$out/cat.out"
