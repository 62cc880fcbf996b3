# shellcheck shell=bash
# Named, timed steps for scripts/test, scripts/windows-test and scripts/i386-test (sourced,
# after `set -euo pipefail`). `step <name> <command> [argument...]` prints "== <name>", runs
# the command under the script's errexit and prints and keeps how long it took (a run cut
# short from outside still shows its finished steps). The outermost script prints every
# step's duration and the total when it ends, also when a step fails (that step marked so);
# a script it calls adds its steps to the same summary, through the record that
# ZAVO_STEP_TIMES names.
# SIGTERM or SIGINT ends the running command and everything it started before the summary
# is printed; the status is then 128 + the signal's number. A step's command runs in a
# subshell (variables it sets stay there), and a script that calls another runs it through
# `steps_run`, so that the signal is taken at once.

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

# Runs the command aside and waits for it: a shell waiting for a command in the foreground
# takes a signal only once that command has ended, while `wait` is cut short by it. The
# command keeps SIGINT and SIGQUIT as they are in the foreground (bash ignores them in
# commands run aside), so that the programs and tests it starts get them as before.
steps_run() {  # <command> [argument...]
  {
    trap - INT QUIT
    "$@"
  } <&0 &
  wait $!
}

# Every live process below this shell, from the process table; not the subshell that
# looks, nor processes that have ended and wait to be reaped. When this shell leads its
# process group (a terminal's job), also the group's processes whose parent has ended,
# such as one that ignores SIGINT after Ctrl-C ended its parent; not those that share this
# shell's parent (the other commands of a pipeline).
steps_descendants() {
  local -A children=()
  local stat line pid state ppid group found=()
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${line%% *}
    line=${line##*) }
    read -r state ppid group _ <<<"$line"
    [[ $state == Z || $pid == "$BASHPID" || $pid == "$$" ]] && continue
    children[$ppid]+=" $pid"
    [[ $group == "$$" && $ppid != "$PPID" ]] && found+=("$pid")
  done
  local queue=($$)
  while ((${#queue[@]})); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    for line in ${children[$pid]:-}; do
      found+=("$line")
      queue+=("$line")
    done
  done
  ((${#found[@]})) && printf '%s\n' "${found[@]}" | sort -un | tr '\n' ' '
  return 0
}

# Ends every process below this shell: all are found before any is signalled, so that none
# escapes by losing its parent first; what is still there after 10 s is killed.
steps_end_children() {
  local pids tries=0
  pids=$(steps_descendants)
  while [[ -n $pids ]]; do
    if ((tries < 100)); then
      # shellcheck disable=SC2086
      kill -TERM $pids 2>/dev/null || true
    else
      # shellcheck disable=SC2086
      kill -KILL $pids 2>/dev/null || true
    fi
    sleep 0.1
    tries=$((tries + 1))
    pids=$(steps_descendants)
  done
}

steps_signalled() {  # <signal number>
  trap '' TERM INT
  ((steps_own_record)) && echo "== signal $1: ending the running command" >&2
  steps_end_children
  exit $((128 + $1))
}
trap 'steps_signalled 15' TERM
trap 'steps_signalled 2' INT

step() {  # <name> <command> [argument...]
  step_name=$1
  shift
  echo "== $step_name"
  step_start=$(date +%s)
  steps_run "$@"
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
