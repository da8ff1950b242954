#!/bin/sh
# Decoding MP3 files and saving them as an audio CD image (BIN/CUE, about
# 70 minutes) against `mpg123 -s` decoding the same files into one file of
# raw PCM: wall and processor time and peak memory of each, medians of RUNS
# interleaved rounds (rounds.py; warm cache, every output removed and the
# disk synced before each run), and the median of ours/mpg123 taken within
# the same round.
#   bench/audio_compare.sh    (TRACKS=14 tracks of 5 minutes, RUNS=5)
# The MP3 files are made once with sox and lame under the data folder.
set -eu
. "$(dirname "$0")/bench_common.sh"
tracks=${TRACKS:-14}
runs=${RUNS:-5}
need_programs orvek-audio-bench
need_tools sox lame mpg123 python3

work=$data/audio
mkdir -p "$work/mp3"
i=1
while [ "$i" -le "$tracks" ]; do
  mp3=$(printf '%s/mp3/track%02d.mp3' "$work" "$i")
  if [ ! -f "$mp3" ]; then
    echo "making $mp3" >&2
    # Made under another name first, so an interrupted track is made again.
    sox -n -r 44100 -c 2 -b 16 -t wav - synth 300 pinknoise sine $((200 + 30 * i)) vol 0.5 2>/dev/null |
      lame --quiet -b 192 - "$mp3.part"
    mv "$mp3.part" "$mp3"
  fi
  i=$((i + 1))
done
files=$(i=1; while [ "$i" -le "$tracks" ]; do printf " '%s/mp3/track%02d.mp3'" "$work" "$i"; i=$((i + 1)); done)

cat "$work"/mp3/*.mp3 >/dev/null # the same warm cache for both
out=$work/out
mkdir -p "$out"
rounds --label "decoding $tracks MP3 tracks of 5 minutes (192 kbit/s) into an audio CD image" \
  --before "rm -f '$out'/*; sync" \
  --version "mpg123=mpg123 --version" \
  ours "'$programs/orvek-audio-bench' '$out/disc.cue'$files" \
  mpg123 "mpg123 -q -s$files >'$out/mpg123.raw'"
rm -f "$out"/*
