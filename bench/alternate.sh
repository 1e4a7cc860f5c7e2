#!/usr/bin/env bash
# Runs benchmarks of one program side by side: each case in a process of its
# own, the cases alternating, for a number of rounds; prints each case's
# median, minimum and maximum real time per iteration.
#   bench/alternate.sh <rounds> <program> <case regex>... [-- extra benchmark args]
# e.g. xvfb-run -a bench/alternate.sh 5 build/release/bench/bench_scene_draws \
#        BM_SceneDraws600VertexLit BM_PlainGl600VertexLit -- --benchmark_min_time=1
set -euo pipefail
rounds="$1"
bin="$2"
shift 2
cases=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do cases+=("$1"); shift; done
[ $# -gt 0 ] && shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    "$bin" --benchmark_filter="^$c(/|\$)" --benchmark_format=csv "$@" 2>/dev/null |
      grep '^"' | cut -d, -f1,3,5 | sed "s/^/$c,/" >>"$out"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
python3 - "$out" "${cases[@]}" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    case, _, t, unit = line.strip().split(",")
    times.setdefault(case, []).append((float(t), unit))
for case in sys.argv[2:]:
    ts = [t for t, _ in times.get(case, [])]
    if not ts:
        print(f"{case}: no result"); continue
    unit = times[case][0][1]
    print(f"{case}: median {statistics.median(ts):.2f} {unit} (min {min(ts):.2f}, max {max(ts):.2f}, {len(ts)} runs)")
PY
