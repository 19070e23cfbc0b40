#!/usr/bin/env bash
# Peak resident memory of deskhand-sim over a long session: COUNT requests that act ("mouse"
# moves, each one journaled) and COUNT that only read ("front_pid"), each run printing its peak
# in kB. A session that writes its journal to a file should stay flat whatever COUNT is.
#   bench/sim_memory.sh [path/to/deskhand-sim] [count]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${1:-$root/build/app/deskhand-sim}")
count=${2:-1000000}
[[ -x "$sim" ]] || { echo "no deskhand-sim at $sim; build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"frontmost": 1, "apps": [{"pid": 1}]}' >"$work/desktop.json"

for request in '{"cmd":"mouse","kind":"move","x":1,"y":2}' '{"cmd":"front_pid"}'; do
  rm -f "$work/journal.jsonl"
  peak=$(awk -v n="$count" -v r="$request" 'BEGIN { for (i = 0; i < n; i++) print r }' |
    /usr/bin/time -f %M "$sim" "$work/desktop.json" "$work/journal.jsonl" 2>&1 >/dev/null | tail -n 1)
  echo "$count x $request: peak resident ${peak} kB"
done
