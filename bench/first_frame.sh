#!/usr/bin/env bash
# Time to first frame of the application beside a trivial Qt Quick window
# with the same graphics settings (build/release/bench/first_frame_window):
# each started as a new process, alternating, on one Xvfb display; a run ends
# when the program logs "First frame rendered" (clavern.app debug category).
# Prints medians of the time from starting the process to that line.
#   bench/first_frame.sh [rounds]      (default 7)
# As root, set QTWEBENGINE_DISABLE_SANDBOX=1: the score view's QtWebEngine
# does not start as root with its sandbox, and the application ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-7}"
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x720x24" python3 - "$rounds" \
  "$root/build/release/src/desktop/clavern" "$root/build/release/bench/first_frame_window" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
rounds, programs = int(sys.argv[1]), sys.argv[2:]
results = {p: [] for p in programs}
home = tempfile.mkdtemp()
env = dict(os.environ, QT_LOGGING_RULES="clavern.app.debug=true", QT_QPA_PLATFORM="xcb",
           XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, HOME=home)
for _ in range(rounds):
    for program in programs:
        start = time.monotonic()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        inside = None
        for line in proc.stderr:
            if "First frame rendered" in line:
                elapsed = 1000 * (time.monotonic() - start)
                inside = int(line.split("rendered")[1].split()[0])
                break
        proc.kill()
        proc.wait()
        if inside is None:
            print(f"{program}: no first frame logged", file=sys.stderr)
            continue
        results[program].append((elapsed, inside))
print(f"load average: {' '.join(open('/proc/loadavg').read().split()[:3])}; {rounds} rounds")
for program, runs in results.items():
    if not runs:
        continue
    wall = [w for w, _ in runs]
    inside = [i for _, i in runs]
    print(f"{os.path.basename(program)}: median {statistics.median(wall):.0f} ms from start to first frame "
          f"(min {min(wall):.0f}, max {max(wall):.0f}); inside the process {statistics.median(inside):.0f} ms")
PY
