#!/usr/bin/env bash
# The share of one core the plug-in's message thread uses in a real window:
# the demo host loops a recording of white noise (or a 997 Hz sine) through
# tanh(3x) into the plug-in on the (virtual) display, and the thread's CPU
# time is read from /proc over a stretch of wall-clock time.
# usage: message_thread_share.sh DEMO_HOST [SECONDS]   (needs DISPLAY)
set -euo pipefail
host="$1" seconds="${2:-10}"
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under sonderlith_with_display)"; exit 2; }
out=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$out"' EXIT
export XDG_CONFIG_HOME="$out/config"

/usr/bin/python3 - "$out" <<'PY'
import sys, numpy as np
from scipy.io import wavfile
out, rate = sys.argv[1], 48000
noise = np.random.default_rng(1).uniform(-1, 1, 10 * rate)
sine = np.sin(2 * np.pi * 997 * np.arange(10 * rate) / rate)
for name, x in (("noise", noise), ("sine", sine)):
    wavfile.write(f"{out}/{name}.wav", rate, np.stack([x, np.tanh(3 * x)], axis=1).astype(np.float32))
PY

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for material in noise sine; do
  "$host" --xy "$out/$material.wav" $((seconds + 8)) > "$out/host.log" 2>&1 &
  pid=$!
  sleep 4 # the window is up and the capture full
  before=$(cpu_ticks "$pid") started=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks "$pid") ended=$(date +%s.%N)
  awk -v m="$material" -v t="$((after - before))" -v hz="$ticks" -v a="$started" -v b="$ended" \
    'BEGIN { printf "%s: message thread busy %.0f %% of the wall-clock time\n", m, 100 * t / hz / (b - a) }'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
