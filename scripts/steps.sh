# shellcheck shell=bash
# Named, timed steps for scripts/test, scripts/windows-test and scripts/i386-test (sourced,
# after `set -euo pipefail`). `step <name> <command> [argument...]` prints "== <name>", runs
# the command under the script's errexit and prints and keeps how long it took (a run cut
# short from outside still shows its finished steps). The outermost script prints every
# step's duration and the total when it ends, also when a step fails (that step marked so);
# a script it calls adds its steps to the same summary, through the record that
# ZAVO_STEP_TIMES names.
# SIGTERM or SIGINT (and a terminal's SIGHUP or SIGQUIT) ends the running command and
# everything it started before the summary is printed; the status is then 128 + the
# signal's number. The outermost script runs each command in a process group of its own
# and ends that group; a script it calls runs its commands in the group it was given, so
# that they end with it. What moves itself to a group or session of its own is not ended.
# At a terminal the outermost script's step does not hear Ctrl-Z: the script passes SIGTSTP
# on to the step's group, stops itself and continues the group when it is continued (fg,
# bg). A kill the script cannot trap (SIGKILL) would leave the step's group running: a
# watcher ends the group then as a stop does, with SIGTERM and SIGKILL 10 s later.
# A step's command runs in a subshell (variables it sets stay there), and a script that
# calls another runs it through `steps_run`, so that the signal is taken at once.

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
# The running command's process group (outermost script only); a signal that comes while
# the command is being started is kept until the group is known.
steps_group=
steps_starting=0
steps_pending=
steps_pending_stop=0
# Set when SIGTSTP or SIGCONT cut the wait for the running command short.
steps_woken=0

steps_duration() {  # <seconds>
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

steps_record() {  # <name>
  printf '%s\t%s\n' "$(($(date +%s) - step_start))" "$1" >>"$ZAVO_STEP_TIMES"
}

# Runs the command aside and waits for it: a shell waiting for a command in the foreground
# takes a signal only once that command has ended, while `wait` is cut short by it. The
# outermost script turns job control on while it starts the command, which puts the command
# in a process group of its own. The command keeps its input, and SIGINT and SIGQUIT as in
# the foreground (bash without job control ignores them in commands run aside), so that the
# programs and tests it starts get them as before. At a terminal its group is not the
# terminal's foreground group, which stops for good a process that changes the terminal's
# modes or, under `stty tostop`, writes to it (SIGTTOU), or that reads from it (SIGTTIN);
# with both ignored, the change and the write go through as in the foreground and the read
# fails. A wait cut short by Ctrl-Z or by the script's continuing is taken up again.
steps_run() {  # <command> [argument...]
  steps_starting=1
  if ((steps_own_record)); then
    trap steps_stopped TSTP
    trap steps_continued CONT
    set -m
  fi
  {
    trap - INT QUIT
    trap '' TTIN TTOU
    if ((steps_own_record)); then
      local step_pid=$BASHPID
      (exec setsid bash -c "$(declare -f steps_clock steps_end_group steps_watch steps_watched)
        steps_watch $$ $step_pid" </dev/null >/dev/null 2>&1 &)
    fi
    "$@"
  } <&0 &
  set +m
  local pid=$! status
  if ((steps_own_record)); then steps_group=$pid; fi
  steps_starting=0
  [[ -z $steps_pending ]] || steps_signalled "$steps_pending"
  if ((steps_pending_stop)); then
    steps_pending_stop=0
    steps_stopped
  fi
  while :; do
    steps_woken=0
    status=0
    wait "$pid" || status=$?
    ((steps_woken && status > 128)) || break
  done
  steps_group=
  # Outside a step the script stops with what it runs in the foreground.
  if ((steps_own_record)); then trap - TSTP CONT; fi
  return "$status"
}

# The watcher of a step's group, in a session of its own (a kill of the script's group or
# session does not reach it, and what is left of it once it ends is not part of the step's
# group): it ends once the step has ended, and when the script is gone while the step runs,
# it ends the step's group as a stop does. It holds neither the script's input nor its output
# (a reader of them sees their end when the step's processes are gone). Without setsid
# (util-linux) the step is not watched.
steps_watch() {  # <script's pid> <step's pid>
  local fd state
  exec {fd}<> <(:)  # never written: a read on it waits without a process of its own
  while :; do
    state=0
    steps_watched "$1" "$2" || state=$?
    ((state == 0)) || break
    read -rt 0.5 -u "$fd" _
  done
  ((state == 2)) || return 0
  exec {fd}>&-
  steps_group=$2
  steps_end_group 15
}

# 0 while the script runs the step, 1 once the step has ended, 2 when the script is gone
# while the step runs (the step's process then has another parent).
steps_watched() {  # <script's pid> <step's pid>
  local stat
  { read -r stat <"/proc/$2/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  stat=${stat#* }
  [[ ${stat%% *} == "$1" ]] || return 2
}

# Hundredths of a second on a clock that never steps back (the time since boot).
steps_clock() {
  local seconds _
  read -r seconds _ </proc/uptime
  echo $((10#${seconds/./}))
}

# Sends the signal to the running command's group, waits until nothing is left of the group
# and kills what is still there 10 s after the signal. A stopped process is woken to take
# the signal.
steps_end_group() {  # <signal number>
  local deadline
  deadline=$(($(steps_clock) + 1000))
  kill -n "$1" -- "-$steps_group" 2>/dev/null || return 0
  kill -CONT -- "-$steps_group" 2>/dev/null || true
  while kill -0 -- "-$steps_group" 2>/dev/null; do
    if (($(steps_clock) >= deadline)); then
      echo "== killed what was left of the running command 10 s after the signal" >&2
      kill -KILL -- "-$steps_group" 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
}

steps_signalled() {  # <signal number>
  if ((steps_starting)); then
    steps_pending=$1
    return 0
  fi
  trap '' HUP INT QUIT TERM TSTP
  ((steps_own_record)) && echo "== signal $1: ending the running command" >&2
  [[ -z $steps_group ]] || steps_end_group "$1"
  exit $((128 + $1))
}
trap 'steps_signalled 1' HUP
trap 'steps_signalled 2' INT
trap 'steps_signalled 3' QUIT
trap 'steps_signalled 15' TERM

# Ctrl-Z while a step runs: the step's group stops, then the script, with the default action
# of SIGTSTP (which does not stop a script that nothing could continue, as in an orphaned
# process group); the group goes on when the script does.
steps_stopped() {
  if ((steps_starting)); then
    steps_pending_stop=1
    return 0
  fi
  steps_woken=1
  [[ -z $steps_group ]] || kill -TSTP -- "-$steps_group" 2>/dev/null || true
  trap - TSTP
  kill -TSTP "$$"
  trap steps_stopped TSTP
  steps_continued
}

steps_continued() {
  steps_woken=1
  [[ -z $steps_group ]] || kill -CONT -- "-$steps_group" 2>/dev/null || true
}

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
