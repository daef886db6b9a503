# Shared by the end-to-end scripts (sourced): tool checks, pass/fail counting,
# a temporary folder whose background processes end with the script, and an
# X server of the script's own.

# Exits 77 (skipped) unless every named tool is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Makes $tmp (named after $1); background processes whose pids are added to
# pids end, and $tmp goes, when the script exits.
make_scratch() {
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    pids=()
    trap cleanup EXIT
}
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    [ -n "${TARV_E2E_KEEP:-}" ] || rm -rf "$tmp"
}

# The main window's title is "TarvLibView" or "LIBRARY - TarvLibView"; its
# message boxes and progress windows are titled "TarvLibView".
viewer_title='TarvLibView$'
box_title='^TarvLibView$'

# The main window's inside is 414 x 251 dialog units at its defined size;
# controls are found by their places in dialog units (WIDTH and HEIGHT from
# xdotool getwindowgeometry --shell).
px() { echo $((WIDTH * $1 / 414)); }
py() { echo $((HEIGHT * $1 / 251)); }

# Starts Xvfb on a display of its own choosing and points Qt, the leak
# checker and the single-instance lock at this run.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    if [ ! -s "$tmp/display" ]; then
        echo "FAIL: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1
    fi
    export DISPLAY=":$(head -n1 "$tmp/display")"
    export QT_QPA_PLATFORM=xcb
    # In a sanitizer build: leaks of the system libraries Qt loads for X11 are
    # not ours to report.
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
    # Our own runtime folder: the single-instance lock of other runs cannot interfere.
    export XDG_RUNTIME_DIR="$tmp/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}
