#!/usr/bin/env bash
# Folder runs of this build against a baseline build, side by side in alternating rounds (the
# machine is shared and noisy), as ratios:
#  1. 1,000 one-table documents, serial and with --jobs=4;
#  2. --rerun-failed on that suite with 10 failed documents, against a folder of just those 10.
# Usage: bench/suite_compare.sh BASELINE-ZEDOZOV [ZEDOZOV] [ROUNDS]
set -euo pipefail
baseline=$(realpath "${1:?usage: bench/suite_compare.sh BASELINE-ZEDOZOV [ZEDOZOV] [ROUNDS]}")
zedozov=$(realpath "${2:-build-bench/src/app/zedozov}")
rounds=${3:-5}
work=$(mktemp -d /tmp/dravix-suite-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# A run that fails (a baseline that lacks an option, a binary that does not start) would be timed
# as a fast one, and a rerun would find no results to read: the script stops there instead, with
# what the program said. The documents that fail do not fail a run: only --exit-code would.
run() {
  if ! "$@" > /dev/null 2> "$work/stderr"; then
    echo "bench/suite_compare.sh: a run failed, no timings are reported: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
}
time_ms() {
  local start end
  start=$(now_ms)
  run "$@"
  end=$(now_ms)
  echo $(( end - start ))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

mkdir -p "$work/suite" "$work/ten"
for i in $(seq -w 1 1000); do
  printf '<html><body><table><tr><td>fit.Fixture</td></tr><tr><td>%s</td></tr></table></body></html>\n' "$i" \
    > "$work/suite/d$i.html"
done
# Ten documents that fail: their table names no fixture.
failed=$(ls "$work/suite" | awk 'NR % 100 == 0')
for name in $failed; do
  printf '<table><tr><td>no.Such</td></tr></table>\n' > "$work/suite/$name"
  cp "$work/suite/$name" "$work/ten/"
done

report() {
  local label=$1; shift
  local -a base=() new=()
  for _ in $(seq "$rounds"); do
    base+=("$(time_ms "$baseline" "$@")")
    new+=("$(time_ms "$zedozov" "$@")")
  done
  local b n
  b=$(median "${base[@]}")
  n=$(median "${new[@]}")
  printf '%-44s baseline %6d ms   this build %6d ms   ratio %.2f\n' "$label" "$b" "$n" "$(echo "$n / $b" | bc -l)"
}

cd "$work"
report "1,000 one-table documents, serial" -Dravix suite out-serial
report "1,000 one-table documents, --jobs=4" --jobs=4 -Dravix suite out-jobs

# The rerun needs a results file of this build; its cost is compared with a folder of the 10.
run "$zedozov" -Dravix suite out-rerun
declare -a rerun=() ten=()
for _ in $(seq "$rounds"); do
  rerun+=("$(time_ms "$zedozov" --rerun-failed -Dravix suite out-rerun)")
  ten+=("$(time_ms "$zedozov" -Dravix ten out-ten)")
done
r=$(median "${rerun[@]}")
t=$(median "${ten[@]}")
printf '%-44s 10 documents %6d ms   rerun %6d ms   ratio %.2f\n' "--rerun-failed, 10 of 1,000 failed" "$t" "$r" \
  "$(echo "$r / $t" | bc -l)"
