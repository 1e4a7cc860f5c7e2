#!/usr/bin/env bash
# The engine's real-time factor beside FluidSynth's own command-line renderer
# (Debian package fluidsynth) playing the same passage with the same bank,
# polyphony and reverb (LargeHall, level 1), chorus off, one thread. Runs
# alternate; each rendering is measured in CPU time. FluidSynth's time for the
# passage is its CPU time for the file less its CPU time for an empty song
# (start-up and loading the bank), medians of each.
#   bench/audio_vs_fluidsynth.sh [rounds]     (default 5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-5}"
bench="$root/build/release/bench/bench_audio"
bank="${CLAVERN_SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --write-passage="$work/passage.mid"
# An empty song: a header and one track with only its end.
printf 'MThd\0\0\0\6\0\0\0\1\3\350MTrk\0\0\0\4\0\377\57\0' >"$work/empty.mid"
settings=(-o synth.polyphony=1024 -o synth.chorus.active=0 -o synth.reverb.active=1
          -o synth.reverb.room-size=0.85 -o synth.reverb.damp=0.3 -o synth.reverb.width=1
          -o synth.reverb.level=0.52 -o synth.cpu-cores=1 -r 44100)
cpu_of() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -n1 | awk '{print $1 + $2}'; }
ours=() theirs=() empty=()
for ((r = 0; r < rounds; r++)); do
  ours+=("$("$bench" --benchmark_filter='^BM_DensePassage/1/' --benchmark_format=csv 2>/dev/null |
            grep '^"' | awk -F, '{print $NF}')")
  theirs+=("$(cpu_of fluidsynth -ni "${settings[@]}" -T raw -F /dev/null "$bank" "$work/passage.mid")")
  empty+=("$(cpu_of fluidsynth -ni "${settings[@]}" -T raw -F /dev/null "$bank" "$work/empty.mid")")
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
python3 - "${ours[*]}" "${theirs[*]}" "${empty[*]}" <<'PY'
import statistics, sys
ours = [float(x) for x in sys.argv[1].split()]
theirs = [float(x) for x in sys.argv[2].split()]
empty = [float(x) for x in sys.argv[3].split()]
seconds = 60.0
fs = seconds / (statistics.median(theirs) - statistics.median(empty))
print(f"engine: real-time factor {statistics.median(ours):.2f} (median; runs {', '.join(f'{x:.2f}' for x in ours)})")
print(f"fluidsynth -F: CPU {statistics.median(theirs):.2f} s for the passage, {statistics.median(empty):.2f} s for an empty song;"
      f" real-time factor {fs:.2f}")
print(f"ratio engine / fluidsynth: {statistics.median(ours) / fs:.2f}")
PY
