#!/bin/sh
# Decoding MP3 files and saving them as an audio CD image (BIN/CUE, about
# 70 minutes) against `mpg123 -w` decoding the same files to WAV files.
# Prints the best of three wall times of each and the ratio of ours to
# mpg123's. Not part of the test suite.
#
#   bench/audio_compare.sh [WORK_FOLDER]
# WORK_FOLDER (default /tmp/orvek-audio-bench) receives the MP3 files (made
# once with sox and lame: TRACKS tracks of 5 minutes, default 14) and the
# outputs. ORVEK_AUDIO_BENCH names our program (default:
# build/bench/bench/orvek-audio-bench).
set -eu
work=${1:-/tmp/orvek-audio-bench}
tracks=${TRACKS:-14}
ours=${ORVEK_AUDIO_BENCH:-build/bench/bench/orvek-audio-bench}
for tool in sox lame mpg123; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$ours" ] || { echo "$ours is missing: configure with -DORVEK_BENCH=ON and build orvek-audio-bench" >&2; exit 1; }
mkdir -p "$work/mp3" "$work/wav"

i=1
while [ "$i" -le "$tracks" ]; do
  mp3=$(printf '%s/mp3/track%02d.mp3' "$work" "$i")
  if [ ! -f "$mp3" ]; then
    echo "making $mp3"
    sox -n -r 44100 -c 2 -b 16 -t wav - synth 300 pinknoise sine $((200 + 30 * i)) vol 0.5 2>/dev/null |
      lame --quiet -b 192 - "$mp3"
  fi
  i=$((i + 1))
done

# Best of three runs from a warm cache, in seconds.
measure() {
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

decode_all() {
  for f in "$work"/mp3/*.mp3; do
    mpg123 -q -w "$work/wav/$(basename "$f" .mp3).wav" "$f" || return 1
  done
}

cat "$work"/mp3/*.mp3 >/dev/null
theirs=$(measure decode_all)
mine=$(measure "$ours" "$work/disc.cue" "$work"/mp3/*.mp3)
echo "mpg123 -w:          ${theirs} s"
echo "orvek-audio-bench:  ${mine} s"
echo "ratio ours/mpg123:  $(echo "$mine / $theirs" | bc -l | cut -c1-5)"
