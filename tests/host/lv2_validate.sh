#!/usr/bin/env bash
# The bundle's description against the LV2 vocabularies, as Debian's
# lv2_validate checks it: no errors and no warnings.
# usage: lv2_validate.sh PATH/Sonderlith.lv2
set -euo pipefail
bundle="$1"
command -v lv2_validate >/dev/null || { echo "lv2_validate is not installed (Debian's lv2-dev; scripts/bootstrap.sh installs it)"; exit 77; }
report="$(lv2_validate "$bundle"/*.ttl 2>&1 | grep -v '^Skipping file' || true)"
echo "$report"
grep -q '^Found 0 errors' <<< "$report" && ! grep -qi '^warning' <<< "$report"
