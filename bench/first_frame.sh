#!/usr/bin/env bash
# Cold start: milliseconds from starting a process to its window's first frame swapped, for the App
# (signed out: the sign-in screen) and for the smallest Qt Quick window started the same way, in
# turn. The frame is the scene graph's first "frame rendered" log line that follows no "window not
# ready, skipping render" (that pass swaps nothing). Prints every run, the medians and their
# ratio. Needs an X server:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/first_frame.sh [RUNS]
set -euo pipefail

runs=${1:-11}
bin=${VELLORA_BIN:-$(cd "$(dirname "$0")/../build/bin" && pwd)}
home=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$home" "$runtime"' EXIT

now_us() { echo "${EPOCHREALTIME/./}"; }

# One start of "$@"; prints its milliseconds to the first frame (or "none"), then stops it.
first_frame_ms() {
    local start line ms=none
    start=$(now_us)
    coproc RUN {
        exec env HOME="$home" XDG_RUNTIME_DIR="$runtime" VELLORA_INSTANCE_NAME="first-frame-$$" \
            QT_LOGGING_RULES="qt.scenegraph.renderloop.debug=true;qt.scenegraph.time.renderloop.debug=true" \
            "$@" 2>&1
    }
    local pid=$RUN_PID skipped=0
    while IFS= read -r line <&"${RUN[0]}"; do
        case $line in
        *"window not ready, skipping render"*) skipped=1 ;;
        *"frame rendered"*)
            if ((skipped)); then
                skipped=0
            else
                ms=$((($(now_us) - start) / 1000))
                break
            fi
            ;;
        esac
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$ms"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

app=("$bin/vellora_desktop")
minimal=("$bin/bench_minimal_window")
# Unmeasured first starts: the App's first run in a new home writes its settings and desktop entry.
first_frame_ms "${app[@]}" >/dev/null
first_frame_ms "${minimal[@]}" >/dev/null

app_ms=()
minimal_ms=()
for ((i = 0; i < runs; i++)); do
    app_ms+=("$(first_frame_ms "${app[@]}")")
    minimal_ms+=("$(first_frame_ms "${minimal[@]}")")
done
echo "App:            ${app_ms[*]} ms"
echo "minimal window: ${minimal_ms[*]} ms"
app_median=$(printf '%s\n' "${app_ms[@]}" | median)
minimal_median=$(printf '%s\n' "${minimal_ms[@]}" | median)
echo "medians of $runs: App $app_median ms, minimal window $minimal_median ms," \
    "ratio $(awk -v a="$app_median" -v m="$minimal_median" 'BEGIN { printf "%.2f", a / m }')"
