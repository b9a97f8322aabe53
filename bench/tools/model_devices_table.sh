#!/usr/bin/env bash
# Third-party devices with memory that Debian packages, each measured with
# the model stimulus through `measure --plugin --signal model --model auto`:
# the held-out ESR of one static curve against the structure chosen, the
# verdict, and the time it took. Run after ./scripts/test.sh. A longer take
# (SECONDS) narrows the spread that decides whether a BLA's shape moves with
# the level.
# usage: bench/tools/model_devices_table.sh [BUILD_FOLDER] [SECONDS]
# shellcheck source=bench_common.sh
source "$(dirname "$0")/bench_common.sh"
seconds_option=()
[ -z "${2:-}" ] || seconds_option=(--seconds "$2")
printf '%-48s %-12s %-20s %-12s %-9s %s\n' "device" "static ESR" "chosen" "its ESR" "verdict" "seconds"
while IFS='|' read -r name id options; do
  [ -n "$name" ] || continue
  start=$(date +%s.%N)
  status=0
  # shellcheck disable=SC2086
  "$command" measure --plugin "$id" $options "${seconds_option[@]}" --signal model --model auto --json "$out/r.json" > "$out/r.txt" 2>&1 || status=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  if [ ! -s "$out/r.json" ]; then
    printf '%-48s %s\n' "$name" "failed (exit $status): $(tail -1 "$out/r.txt")"
    continue
  fi
  /usr/bin/python3 - "$out/r.json" "$name" "$seconds" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); m = r["model"]; e = m["heldOutEsr"]
print("%-48s %-12.4g %-20s %-12.4g %-9s %.1f" % (sys.argv[2], e["static"], m["structure"], e[m["structure"]], r["verdict"], float(sys.argv[3])))
for reason in r["verdictReasons"]:
    print("    " + reason[:160])
PY
  rm -f "$out/r.json"
done <<'DEVICES'
MDA Overdrive, Drive 0.5, Muffle 0.8|MDA Overdrive|--set Drive=0.5 --set Muffle=0.8
MDA Overdrive, Drive 1, Muffle 0.5|MDA Overdrive|--set Drive=1 --set Muffle=0.5
MDA Combo (amp and speaker)|MDA Combo|
MDA Bandisto (three bands)|MDA Bandisto|
MDA Degrade (sample and hold)|MDA Degrade|
TAP TubeWarmth|tap_tubewarmth.so:tap_tubewarmth|
SWH Valve saturation|valve_1209.so:valve|
SWH Chebyshev distortion (an envelope)|chebstortion_1430.so:chebstortion|
Barry's Satan Maximiser (an envelope)|satan_maximiser_1408.so:satanMaximiser|
C* Saturate (8x oversampled)|caps.so:Saturate|
C* AmpVTS (amp and tone stack)|caps.so:AmpVTS|
Calf Saturator|Calf Saturator|
Calf Tape Simulator|Calf Tape Simulator|
Invada Tube Distortion (mono)|Invada Tube Distortion (mono)|
ZamAutoSat|urn:zamaudio:ZamAutoSat|
ZamTube|urn:zamaudio:ZamTube|
GxAmplifier-X|GxAmplifier-X|
Gx Alembic (preamp)|Gx Alembic|
Gx Studio Preamp Mono|Gx Studio Preamp Mono|
Gx w20|Gx w20|
GxBigMuffPi|GxBigMuffPi|
GxBooster|GxBooster|
GxBoss DS1|GxBoss DS1|
GxColorSound Tonebender|GxColorSound Tonebender|
GxFuzz|GxFuzz|
GxFuzzFaceFuller|GxFuzzFaceFuller|
GxFuzzFaceJH2|GxFuzzFaceJH2|
GxFuzzMaster|GxFuzzMaster|
GxHogsFoot|GxHogsFoot|
GxHornet|GxHornet|
Gxjcm800pre|Gxjcm800pre|
GxMetalHead|GxMetalHead|
GxMole|GxMole|
GxMuff|GxMuff|
GxMXR Distortion|GxMXR Distortion|
GxRangeMaster|GxRangeMaster|
GxRat|GxRat|
GxRedeye Chump|GxRedeye Chump|
GxScreamingBird|GxScreamingBird|
GxTape|GxTape|
GxTubeScreamer|GxTubeScreamer|
GxMetalAmp|GxMetalAmp|
GxRedeye Big Chump|GxRedeye Big Chump|
GxRedeye Vibro Chump (a tremolo)|GxRedeye Vibro Chump|
GxSustainer|GxSustainer|
GxMultiBandDistortion|GxMultiBandDistortion|
Calf Exciter (shaped highs beside the dry)|Calf Exciter|
Calf Bass Enhancer|Calf Bass Enhancer|
C* Spice|caps.so:Spice|
C* SpiceX2|caps.so:SpiceX2|
DEVICES
