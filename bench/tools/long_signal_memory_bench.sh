#!/usr/bin/env bash
# Peak resident memory of the commands that make or play a long signal, at
# the highest rate and the longest length they take (ten minutes at
# 384 kHz, 230 million samples), against the 160 MB they must stay within.
# Reference in the same run: Python writing as many 24-bit samples to a WAV
# a block at a time (its interpreter's own footprint and nothing more).
# usage: bench/tools/long_signal_memory_bench.sh [BUILD_FOLDER]
# shellcheck source=bench_common.sh
source "$(dirname "$0")/bench_common.sh"
peak() { # label, then the command
  local label="$1"; shift
  /usr/bin/time -f "%M %e" -o "$out/time" "$@" >/dev/null 2>"$out/err" || { echo "$label: failed: $(tail -3 "$out/err")"; return; }
  read -r kb seconds < "$out/time"
  awk -v l="$label" -v kb="$kb" -v s="$seconds" 'BEGIN { printf "%-58s peak %7.1f MB  %6.1f s\n", l, kb / 1024, s }'
}
peak "reference: Python, 230 M samples to a WAV in blocks" /usr/bin/python3 -c '
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(3); w.setframerate(384000)
    block = bytes(3 << 16)
    for _ in range(384000 * 600 // (1 << 16)):
        w.writeframesraw(block)' "$out/reference.wav"
rm -f "$out/reference.wav"
peak "sonderlith stimulus --rate 384000 --seconds 600" "$command" stimulus "$out/stimulus.wav" --rate 384000 --seconds 600
rm -f "$out/stimulus.wav"
peak "sonderlith measure --plugin (LADSPA Foldover) 384 kHz, 600 s" "$command" measure --plugin foldover_1213.so:foldover --signal noise \
  --rate 384000 --seconds 600 -o "$out/long.tfunc"
# The peak follows the rate, not the length: the other signals at 60 s.
for signal in stimulus sine; do
  peak "  the same, --signal $signal, 60 s" "$command" measure --plugin foldover_1213.so:foldover --signal "$signal" \
    --rate 384000 --seconds 60 -o "$out/long.tfunc"
done
peak "  a sweep of three points, noise, 30 s each" "$command" measure --plugin foldover_1213.so:foldover --sweep Drive=0:1:3 \
  --signal noise --rate 384000 --seconds 30 -o "$out/sweep-{index}.tfunc"
