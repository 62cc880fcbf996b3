# shellcheck shell=bash
# Named, timed steps for scripts/test, scripts/windows-test and scripts/i386-test (sourced,
# after `set -euo pipefail`). `step <name> <command> [argument...]` prints "== <name>", runs
# the command under the script's errexit and prints and keeps how long it took (a run cut
# short from outside still shows its finished steps). The outermost script prints every
# step's duration and the total when it ends, also when a step fails (that step marked so);
# a script it calls adds its steps to the same summary, through the record that
# ZAVO_STEP_TIMES names.

step_name=
step_start=0
if [[ -z ${ZAVO_STEP_TIMES:-} ]]; then
  ZAVO_STEP_TIMES=$(mktemp)
  export ZAVO_STEP_TIMES
  steps_own_record=1
  steps_start=$(date +%s)
else
  steps_own_record=0
fi

steps_duration() {  # <seconds>
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

steps_record() {  # <name>
  printf '%s\t%s\n' "$(($(date +%s) - step_start))" "$1" >>"$ZAVO_STEP_TIMES"
}

step() {  # <name> <command> [argument...]
  step_name=$1
  shift
  echo "== $step_name"
  step_start=$(date +%s)
  "$@"
  steps_record "$step_name"
  echo "== $step_name: $(steps_duration $(($(date +%s) - step_start)))"
  step_name=
}

steps_end() {
  local status=$?
  [[ -z $step_name ]] || steps_record "$step_name (failed)"
  if ((steps_own_record)); then
    echo "== step times"
    local seconds name
    while IFS=$'\t' read -r seconds name; do
      printf '%9s  %s\n' "$(steps_duration "$seconds")" "$name"
    done <"$ZAVO_STEP_TIMES"
    printf '%9s  %s\n' "$(steps_duration $(($(date +%s) - steps_start)))" "total"
    rm -f "$ZAVO_STEP_TIMES"
  fi
  exit "$status"
}
trap steps_end EXIT
