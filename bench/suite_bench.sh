#!/usr/bin/env bash
# Folder-run speed, measured side by side in one run (alternating rounds, because the machine is
# shared and noisy):
#  1. Four documents that each wait several seconds (a message row against a refused port: the
#     message fixture tries to connect four times, a second apart): serial against --jobs=4.
#  2. A suite of 1,000 one-table documents: a serial folder run, a folder run with --jobs=2,
#     and a shell loop that starts zedozov once per document, as a suite was run before folder
#     runs existed. Reported as the time per document.
# Usage: bench/suite_bench.sh [zedozov] [rounds]
set -euo pipefail
zedozov=$(realpath "${1:-build-bench/src/app/zedozov}")
rounds=${2:-3}
work=$(mktemp -d /tmp/dravix-suite-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Times one command (milliseconds) with its output thrown away.
time_ms() {
  local start end
  start=$(now_ms)
  "$@" > /dev/null 2>&1
  end=$(now_ms)
  echo $(( end - start ))
}

best() { printf '%s\n' "$@" | sort -n | head -1; }

# A port that refuses: bound for a moment to learn a free number, then closed again.
refused_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')

mkdir -p "$work/waiting"
for i in 1 2 3 4; do
  cat > "$work/waiting/wait$i.html" <<EOF
<html><body><table>
<tr><td>zorvant.fixture_msm</td></tr>
<tr><td>Host</td><td>Port</td><td>From</td><td>Password</td><td>To</td><td>Msg</td><td>SendMsg()</td></tr>
<tr><td>127.0.0.1</td><td>$refused_port</td><td>a@bench.test</td><td>pw</td><td>b@bench.test</td><td>hello $i</td><td>false</td></tr>
</table></body></html>
EOF
done

serial=(); parallel=()
for round in $(seq "$rounds"); do
  serial+=("$(time_ms "$zedozov" -Dravix "$work/waiting" "$work/waiting-out")")
  parallel+=("$(time_ms "$zedozov" --jobs=4 -Dravix "$work/waiting" "$work/waiting-out")")
done
s=$(best "${serial[@]}"); p=$(best "${parallel[@]}")
echo "four waiting documents: serial ${serial[*]} ms, --jobs=4 ${parallel[*]} ms;" \
     "best $s ms against $p ms, ratio $(python3 -c "print(f'{$p / $s:.2f}')")"

count=1000
mkdir -p "$work/many"
for i in $(seq -w 1 $count); do
  cat > "$work/many/doc$i.html" <<EOF
<html><body><table border="1">
<tr><td>fit.Fixture</td><td>document $i</td></tr>
<tr><td>a</td><td>b</td><td>c</td></tr>
</table></body></html>
EOF
done

loop() {
  local document
  for document in "$work"/many/*.html; do
    "$zedozov" -Dravix "$document" "$work/loop-out/$(basename "$document")"
  done
}

serial=(); jobs2=(); shell=()
for round in $(seq "$rounds"); do
  serial+=("$(time_ms "$zedozov" -Dravix "$work/many" "$work/many-out")")
  jobs2+=("$(time_ms "$zedozov" --jobs=2 -Dravix "$work/many" "$work/many-out")")
  shell+=("$(time_ms loop)")
done
per() { python3 -c "print(f'{$1 / $count:.2f}')"; }
s=$(best "${serial[@]}"); j=$(best "${jobs2[@]}"); l=$(best "${shell[@]}")
echo "$count one-table documents: serial folder run ${serial[*]} ms, --jobs=2 ${jobs2[*]} ms," \
     "shell loop ${shell[*]} ms"
echo "per document (best round): folder run $(per "$s") ms, --jobs=2 $(per "$j") ms, shell loop $(per "$l") ms"
