#!/usr/bin/env bash
# Times the agent's "elements" and "find" against a pyatspi walker that reads the same
# attributes of the same nodes and against dogtail doing the same search, on GTK 3
# (gtk3-widget-factory, mousepad), Qt 5 (featherpad) and GTK 4 (gtk4-widget-factory) in the
# headless X desktop and then in the headless Wayland one (sway), alternating the three round by
# round. Prints per session and case the medians, the ratios (their time / the agent's) and the
# agent's D-Bus calls and waits per request (a wait: one call awaited alone, or one batch of
# calls sent together), next to the elements it listed; then per case the agent's median under
# sway against its median under X11, with the processor time a request costs the agent and the
# application in each (which of the two a difference comes from).
#   bench/linux_walk.sh [path/to/deskhand] [repeats]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
agent=$(realpath "${1:-$root/build/app/deskhand}")
repeat=${2:-10}
[[ -x "$agent" ]] || { echo "no agent at $agent; build it first" >&2; exit 1; }
PYTHON=/usr/bin/python3

if [[ -z "${DESKHAND_BENCH_SESSION:-}" ]]; then
  results=$(mktemp -d)
  trap 'rm -rf "$results"' EXIT
  echo "under X11 (Xvfb, openbox)"
  DESKHAND_BENCH_SESSION=x11 DESKHAND_BENCH_RESULTS="$results/x11" \
    "$root/scripts/headless-desktop" "$0" "$agent" "$repeat"
  echo
  echo "under Wayland (headless sway)"
  DESKHAND_BENCH_SESSION=sway DESKHAND_BENCH_RESULTS="$results/sway" \
    "$root/scripts/headless-desktop" --wayland "$0" "$agent" "$repeat"
  echo
  "$PYTHON" -c 'import json, statistics, sys
def medians(path):
    return {(r["app"], r["mode"]): (statistics.median(r["agent_ms"]), r["agent_cpu_ms"],
                                    r["app_cpu_ms"]) for r in map(json.loads, open(path))}
x11, sway = medians(sys.argv[1]), medians(sys.argv[2])
print("%-20s %-9s %9s %9s %7s   %s" % ("application", "command", "X11 (ms)", "sway (ms)",
                                       "sway/X", "processor ms per request, X11 / sway: agent, application"))
for case in x11:
    if case in sway:
        (x, xa, xp), (w, wa, wp) = x11[case], sway[case]
        print("%-20s %-9s %9.1f %9.1f %6.2fx   %5.1f / %5.1f, %6.1f / %6.1f" % (
            *case, x, w, w / x, xa, wa, xp, wp))' \
    "$results/x11" "$results/sway"
  exit
fi

apps=()
shim_dir=$(mktemp -d)
cleanup() {
  for pid in "${apps[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$shim_dir"
}
trap cleanup EXIT
shim="$shim_dir/dbus_count.so"
gcc -shared -fPIC -O2 -o "$shim" "$root/bench/dbus_count.c" -ldl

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

row() {
  "$PYTHON" -c 'import json, statistics, sys
r = json.loads(sys.argv[2])
a, p, d = (statistics.median(r[k]) for k in ("agent_ms", "pyatspi_ms", "dogtail_ms"))
print("%-20s %-9s %6d %6d %8.1f %8.1f %8.1f %6.1fx %6.1fx %6d %6d" % (sys.argv[1], r["mode"],
      r["nodes"], r["listed"], a, p, d, p / a, d / a, r["calls"], r["waits"]))' "$1" "$2"
}

printf '%-20s %-9s %6s %6s %8s %8s %8s %7s %7s %6s %6s\n' application command nodes listed \
  "agent" "pyatspi" "dogtail" "/pyat" "/dogt" calls waits
printf '%-20s %-9s %6s %6s %8s %8s %8s %7s %7s %6s %6s\n' "" "" "" "" "(ms)" "(ms)" "(ms)" "" "" \
  "/req" "/req"
for app in gtk3-widget-factory "mousepad --disable-server" featherpad gtk4-widget-factory; do
  # shellcheck disable=SC2086
  pid=$(start $app)
  for mode in elements find; do
    run=$(GTK_MODULES=gail:atk-bridge "$PYTHON" "$root/bench/pyatspi_walk.py" --agent "$agent" \
      --pid "$pid" --mode "$mode" --repeat "$repeat" --count-shim "$shim")
    row "${app%% *}" "$run"
    "$PYTHON" -c 'import json, sys
r = json.loads(sys.argv[2])
r["app"] = sys.argv[1]
print(json.dumps(r))' "${app%% *}" "$run" >>"$DESKHAND_BENCH_RESULTS"
  done
  kill "$pid" 2>/dev/null || true  # it may have ended by itself
done
