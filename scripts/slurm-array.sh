#!/usr/bin/env bash
# One task of a Slurm job array that validates a list of entries:
#
#   sbatch --array=0-N-1 scripts/slurm-array.sh LIST ROOT [validation options]
#
# Task k of the N validates the lines k, k+N, k+2N, ... of LIST (the first
# line is line 0) as one list run, in the folder run-k under the folder the
# job was submitted from, and ends with that run's exit status. LIST, the
# names in it and ROOT, where relative, mean the submit folder. A task run
# again writes in its own folder only. `validation` is taken from PATH.
set -euo pipefail

usage() {
  [[ $# -eq 0 ]] || echo "slurm-array.sh: $*" >&2
  cat >&2 <<'EOF'
Usage: sbatch --array=0-N-1 scripts/slurm-array.sh LIST ROOT [validation options]
Slurm runs it as N tasks; task k validates the lines k, k+N, k+2N, ... of LIST
(the first line is line 0) in the folder run-k under the folder the job was
submitted from. It needs the variables Slurm sets for each task of an array:
SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT and SLURM_SUBMIT_DIR.
EOF
  exit 1
}

task="${SLURM_ARRAY_TASK_ID:-}"
count="${SLURM_ARRAY_TASK_COUNT:-}"
submitted="${SLURM_SUBMIT_DIR:-}"
if [[ -z $task || -z $count || -z $submitted ]]; then
  usage "not started as a task of a Slurm job array"
fi
[[ $# -ge 2 ]] || usage "LIST and ROOT are needed"
if ! [[ $task =~ ^[0-9]+$ && $count =~ ^[1-9][0-9]*$ ]] || ((10#$task >= 10#$count)); then
  usage "task $task of $count: the array must be --array=0-N-1"
fi
task=$((10#$task))
count=$((10#$count))
# An array with gaps or a step (--array=1-4, 0-7:2) would leave lines to no task.
if [[ -n ${SLURM_ARRAY_TASK_MIN:-} && $SLURM_ARRAY_TASK_MIN != 0 ]] ||
   [[ -n ${SLURM_ARRAY_TASK_MAX:-} && $SLURM_ARRAY_TASK_MAX != $((count - 1)) ]]; then
  usage "tasks ${SLURM_ARRAY_TASK_MIN:-?} to ${SLURM_ARRAY_TASK_MAX:-?} of $count: the array must be --array=0-N-1"
fi

if [[ ! -d $submitted ]]; then
  echo "slurm-array.sh: the submit folder $submitted is not there" >&2
  exit 1
fi
if ! cd -- "$submitted" 2>/dev/null; then
  echo "slurm-array.sh: cannot enter the submit folder $submitted" >&2
  exit 1
fi
list="$1"
root="$2"
shift 2
[[ $root == /* ]] || root="$PWD/$root"
if [[ ! -f $list || ! -r $list ]]; then
  echo "slurm-array.sh: cannot read the list $list" >&2
  exit 1
fi
if ! command -v validation >/dev/null; then
  echo "slurm-array.sh: validation is not on PATH" >&2
  exit 127
fi

# The task's share. The run works in run-k, so a relative name gets ../
# before it: made absolute instead, it would be cut at a blank of the submit
# folder's path.
share="$(awk -v task="$task" -v count="$count" '
  (NR - 1) % count == task {
    for (i = 1; i <= NF; i++) print ($i ~ /^\// ? $i : "../" $i)
  }' <"$list")"

mkdir -p "run-$task"
cd "run-$task"
# exec, so that a signal Slurm sends the task reaches the run itself.
exec validation -path "$root" -list /dev/stdin "$@" <<<"$share"
