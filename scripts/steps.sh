# Sourced by scripts/test: runs its steps and prints their wall times as a table at the end,
# so that a slow step shows in every log. The last step's closing summary (from the test
# runner's "NN% tests passed" line on) is held back and printed after the table, so that it
# stays the last thing printed. A failing step prints the table so far and ends the script.

step_times=()

# Prints "NAME<TAB>SECONDS" of each finished step as a table.
print_step_times() {
  local line name seconds total=0
  printf '\n%-46s %10s\n' "step" "wall time"
  for line in "${step_times[@]}"; do
    name=${line%%$'\t'*}
    seconds=${line#*$'\t'}
    printf '%-46s %6d:%02d\n' "$name" $((seconds / 60)) $((seconds % 60))
    total=$((total + seconds))
  done
  printf '%-46s %6d:%02d\n\n' "total" $((total / 60)) $((total % 60))
}

# step NAME COMMAND [ARGS...]: runs COMMAND and records its wall time under NAME.
step() {
  local name=$1 start=$SECONDS status
  shift
  # A subshell outside any "||" so that set -e holds inside functions run as steps.
  set +e
  (set -e; "$@")
  status=$?
  set -e
  step_times+=("$name"$'\t'$((SECONDS - start)))
  if ((status != 0)); then
    echo "step failed: $name (status $status)" >&2
    print_step_times
    exit "$status"
  fi
}

# last_step NAME COMMAND [ARGS...]: as step, for the step whose summary ends the output.
last_step() {
  local name=$1 start=$SECONDS status held
  shift
  held=$(mktemp)
  set +e
  (set -e; "$@") | awk -v held="$held" '/^[0-9]+% tests passed/ { holding = 1 }
    holding { print > held; next } { print; fflush() }'
  status=${PIPESTATUS[0]}
  set -e
  step_times+=("$name"$'\t'$((SECONDS - start)))
  print_step_times
  cat "$held"
  rm -f "$held"
  return "$status"
}
