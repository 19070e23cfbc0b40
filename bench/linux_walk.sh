#!/usr/bin/env bash
# Times the agent's "elements" and "find" against a pyatspi walker that reads the same
# attributes of the same nodes, on gtk3-widget-factory and mousepad in the headless desktop,
# alternating the two, and prints the medians and their ratio (pyatspi time / agent time).
#   bench/linux_walk.sh [path/to/deskhand] [repeats]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
agent=$(realpath "${1:-$root/build/app/deskhand}")
repeat=${2:-10}
[[ -x "$agent" ]] || { echo "no agent at $agent; build it first" >&2; exit 1; }

if [[ "${DESKHAND_BENCH_INSIDE:-}" != 1 ]]; then
  DESKHAND_BENCH_INSIDE=1 exec "$root/scripts/headless-desktop" "$0" "$agent" "$repeat"
fi

PYTHON=/usr/bin/python3
apps=()
cleanup() { for pid in "${apps[@]}"; do kill "$pid" 2>/dev/null; done; }
trap cleanup EXIT

# Starts an application and waits until accessibility shows its window.
start() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  apps+=("$pid")
  for _ in $(seq 100); do
    if "$PYTHON" -c '
import sys, pyatspi
pid = int(sys.argv[1])
sys.exit(0 if any(a is not None and a.get_process_id() == pid and a.childCount > 0
                  for a in pyatspi.Registry.getDesktop(0)) else 1)' "$pid" 2>/dev/null; then
      sleep 3  # applications are busy for a while after they start (animations, layout)
      echo "$pid"
      return
    fi
    sleep 0.1
  done
  echo "$1 did not appear in accessibility" >&2
  exit 1
}

median() {
  "$PYTHON" -c 'import json, statistics, sys
print("%.1f" % statistics.median(json.loads(sys.argv[1])[sys.argv[2]]))' "$1" "$2"
}

printf '%-20s %-9s %6s %12s %12s %7s\n' application command nodes "agent (ms)" "pyatspi (ms)" ratio
for app in gtk3-widget-factory "mousepad --disable-server"; do
  # shellcheck disable=SC2086
  pid=$(start $app)
  for mode in elements find; do
    run=$("$PYTHON" "$root/bench/pyatspi_walk.py" --agent "$agent" --pid "$pid" --mode "$mode" \
      --repeat "$repeat")
    a=$(median "$run" agent_ms)
    p=$(median "$run" pyatspi_ms)
    nodes=$("$PYTHON" -c 'import json, sys; print(json.loads(sys.argv[1])["nodes"])' "$run")
    ratio=$("$PYTHON" -c "print('%.2fx' % ($p / $a))")
    printf '%-20s %-9s %6s %12s %12s %7s\n' "${app%% *}" "$mode" "$nodes" "$a" "$p" "$ratio"
  done
  kill "$pid"
done
