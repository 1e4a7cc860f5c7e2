#!/usr/bin/env bash
# Runs each first-load case of bench_midi_reader in a process of its own,
# alternating between the cases, for a number of rounds, and prints each
# case's median wall and CPU time and notes per second.
#   bench/first_loads.sh [rounds] [binary]      (default: 9 rounds, build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
bin="${2:-$root/build/release/bench/bench_midi_reader}"
cases=(clavern scan libsmf)
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    "$bin" --benchmark_filter="^BM_FirstLoad/$c/" --benchmark_format=csv 2>/dev/null |
      grep "^\"BM_FirstLoad" | sed "s/^/$c,/" >>"$out"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
python3 - "$out" <<'PY'
import csv, statistics, sys
rows = {}
with open(sys.argv[1]) as f:
    for line in f:
        case, rest = line.split(",", 1)
        rows.setdefault(case, []).append(rest)
header = None
for case, lines in rows.items():
    times, cpus = [], []
    for fields in csv.reader(lines):
        # name, iterations, real_time, cpu_time, time_unit, ...
        times.append(float(fields[2]))
        cpus.append(float(fields[3]))
    print(f"{case}: median {statistics.median(times):.1f} ms (min {min(times):.1f}, max {max(times):.1f}), "
          f"CPU {statistics.median(cpus):.1f} ms, over {len(times)} runs; "
          f"notes/s (median) {1e3 / statistics.median(times):.2f} M")
PY
