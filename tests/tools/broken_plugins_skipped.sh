#!/usr/bin/env bash
# A LADSPA library whose descriptor crashes and one whose descriptor never
# returns, among the installed plug-ins: the list names both as skipped and
# lists the rest, and a lookup by name still finds the plug-in asked for.
# usage: broken_plugins_skipped.sh SONDERLITH GOOD_LADSPA_FOLDER BROKEN_LADSPA_FOLDER
set -euo pipefail
command="$1" good="$2" broken="$3"
export LADSPA_PATH="$broken:$good"
fail() { echo "$1"; exit 1; }

err="$(mktemp)"
trap 'rm -f "$err"' EXIT
listed="$("$command" plugins --format ladspa --timeout 6 2>"$err")" || fail "the list failed: $(cat "$err")"
grep -q 'sonderlith_test_controls.so:controls' <<< "$listed" || fail "the good plug-in is not listed: $listed"
grep -qF "Skipped $broken/sonderlith_test_crashes.so: it crashed while it was loaded (signal 11" "$err" || fail "the crash is not named: $(cat "$err")"
grep -qF "Skipped $broken/sonderlith_test_hangs.so: it took more than 3 s to load and was passed over" "$err" || fail "the hang is not named: $(cat "$err")"

"$command" plugins "Sonderlith test controls" --timeout 6 >/dev/null 2>"$err" || fail "a lookup by name failed: $(cat "$err")"
grep -qF "Skipped $broken/sonderlith_test_crashes.so" "$err" || fail "the lookup does not name what it skipped: $(cat "$err")"
# No helper is left behind by the one that hung.
sleep 0.5
! pgrep -f "sonderlith-plugin-host.*$broken" >/dev/null || fail "a helper is still running"
