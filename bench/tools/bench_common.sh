# shellcheck shell=bash
# The prologue the tool benchmarks share: the build folder (the first
# argument, or build/), the command in it, a scratch folder removed on exit,
# and the machine's load, which the figures must be read with.
set -euo pipefail
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}"
command="$build/tools/sonderlith"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "machine load (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
