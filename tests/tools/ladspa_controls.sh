#!/usr/bin/env bash
# A LADSPA plug-in's controls in its own units, from the port's range hints:
# bounds, a logarithmic range relative to the sample rate, integers, a
# toggle, defaults (shown, and given to the plug-in), and names in UTF-8 that are shown and matched as such.
# usage: ladspa_controls.sh SONDERLITH LADSPA_FOLDER
set -euo pipefail
command="$1"
export LADSPA_PATH="$2"
fail() { echo "$1"; exit 1; }
id=sonderlith_test_controls.so:controls

"$command" plugins "$id" --parameters --json 2>/dev/null | /usr/bin/python3 -c '
import json, sys
p = json.load(sys.stdin)
assert p["name"] == "Sonderlith test controls \u2013 gain", p["name"]
rows = [(q["name"], q["minimum"], q["maximum"], q["default"]) for q in p["parameters"]]
expected = [("Drive (dB)", "-24", "72", "0"), ("Corner (Hz)", "4.8", "12000", "240"), ("Stages", "1", "8", "1"),
            ("Bypass", "0", "1", "0"), ("Gr\u00f6\u00dfe", "0", "10", "7.5")]
assert rows == expected, rows' || fail "the controls are not listed in their units"

# Values in the plug-in's units reach the plug-in: a gain of 6 dB times 3 stages.
json="$(mktemp --suffix .json)"
trap 'rm -f "$json"' EXIT
"$command" measure --plugin "$id" --set "Drive (dB)=6" --set Stages=3 --set "größe=2.5" --set "Corner (Hz)=1000" --level -30 --seconds 10 --json "$json" >/dev/null 2>&1 \
  || fail "measuring with values in their units failed"
/usr/bin/python3 -c '
import json, sys
r = json.loads(sys.argv[1])
gain = r["smallSignalGain"]
assert abs(gain - 3 * 10 ** (6 / 20)) < 0.01, gain
settings = {s["name"]: s["value"] for s in r["device"]["parameters"]}
assert settings == {"Drive (dB)": "6", "Stages": "3", "Gr\u00f6\u00dfe": "2.5", "Corner (Hz)": "1000"}, settings' "$(cat "$json")" \
  || fail "the values set did not reach the plug-in: $json"

# The defaults reach the plug-in too, the first control's among them (the
# toolkit's start-up sets that one to a value of its own): 0 dB, one stage.
"$command" measure --plugin "$id" --level -30 --seconds 10 --json "$json" >/dev/null 2>&1 || fail "measuring with the defaults failed"
/usr/bin/python3 -c '
import json, sys
gain = json.loads(sys.argv[1])["smallSignalGain"]
assert abs(gain - 1.0) < 0.01, gain' "$(cat "$json")" || fail "the defaults did not reach the plug-in: $json"

refused() {
  local status=0 err
  err="$("$command" measure --plugin "$id" --set "$1" 2>&1 >/dev/null)" || status=$?
  [ "$status" = 1 ] && grep -qF "$2" <<< "$err" || fail "--set $1 is not refused with '$2': $err"
}
refused "Drive (dB)=80" '"Drive (dB)" ranges from -24 to 72: 80 is out of range'
refused "Stages=2.5" '"Stages" takes whole numbers, not 2.5'
refused "Bypass=0.5" '"Bypass" takes whole numbers (0 off, 1 on), not 0.5'
refused "Corner (Hz)=2" '"Corner (Hz)" ranges from 4.8 to 12000: 2 is out of range'
refused "Drive (dB)=loud" '"Drive (dB)" takes a number from -24 to 72, not '"'"'loud'"'"
