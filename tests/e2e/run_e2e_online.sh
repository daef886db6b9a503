#!/usr/bin/env bash
# End-to-end test of the online KiCad libraries on Xvfb against the local
# HTTPS test server (127.0.0.1 only): right click on "...", pick a library in
# the selection dialog, see it downloaded into the cache, select a part,
# copy it and compare the clipboard with tarvlib clip of the same footprint;
# the list comes pretty-printed on two pages, as the service serves it; then
# cancel a slow download (a library of the second page) and find no file
# left behind; after a restart the same library comes from the cache
# without a request.
#   run_e2e_online.sh TARVLIBVIEW TARVLIB CORPUS_DIR
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xclip, xdotool, python3,
# openssl, or no corpus).
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 TARVLIBVIEW TARVLIB CORPUS_DIR" >&2
    exit 2
fi
viewer_bin=$1 tarvlib=$2 corpus=$3
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
bindir=$(dirname "$viewer_bin")
source "$here/common.sh"
require_tools Xvfb xclip xdotool python3 openssl
zip="$corpus/zip/Resistors_ThroughHole.pretty.zip"
folder="$corpus/kicad_mod/Resistors_ThroughHole.pretty"
[ -f "$zip" ] || { echo "SKIP: no corpus at $corpus"; exit 77; }

make_scratch tarv-e2e-online

# ---- the local HTTPS server ----------------------------------------------------
mkdir "$tmp/certs" "$tmp/server"
"$support/make_test_certs.sh" "$tmp/certs" || { echo "FAIL: test certificates"; exit 1; }
# The list as the service serves it: pretty-printed, two pages joined by a
# Link field, nested objects with names of their own.
repo() {  # name id
    printf '  {\n    "id": %s,\n    "name": "%s",\n    "full_name": "KiCad/%s",\n    "owner": {\n      "login": "KiCad"\n    },\n    "license": {\n      "key": "other",\n      "name": "Other.pretty"\n    }\n  }' "$2" "$1" "$1"
}
{
    printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n'
    printf 'Link: <https://api.github.com/organizations/3374914/repos?per_page=100&page=2>; rel="next", '
    printf '<https://api.github.com/organizations/3374914/repos?per_page=100&page=2>; rel="last"\r\n\r\n[\n'
    repo Resistors_ThroughHole.pretty 1; printf ',\n'; repo kicad-footprints 2; printf ',\n'; repo AB.pretty 3
    printf '\n]\n'
} >"$tmp/server/route-_orgs_KiCad_repos_per_page_100_page_1"
{
    printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n'
    printf 'Link: <https://api.github.com/organizations/3374914/repos?per_page=100&page=1>; rel="prev"\r\n\r\n[\n'
    repo Slow.pretty 101
    printf '\n]\n'
} >"$tmp/server/route-_orgs_KiCad_repos_per_page_100_page_2"
cp "$zip" "$tmp/server/Resistors_ThroughHole.pretty.zip"
cp "$zip" "$tmp/server/Slow.source"
python3 "$support/tls_test_server.py" "$tmp/certs/server.pem" "$tmp/certs/server.key" "$tmp/server" &
pids+=($!)
for _ in $(seq 600); do [ -s "$tmp/server/port" ] && break; sleep 0.05; done  # up to 30 s: python3 may start slowly
port=$(cat "$tmp/server/port" 2>/dev/null)
[ -n "$port" ] || { echo "FAIL: the HTTPS server did not start"; exit 1; }

# ---- the X server ----------------------------------------------------------------
start_xvfb

# ---- a host folder with the viewer, its settings pointing at the server -----
host="$tmp/host"
mkdir "$host"
cp "$viewer_bin" "$host/TarvLibView"
cp "$bindir/tarv.ini" "$host/tarv.ini"
if [ -f "$bindir/tarvfont.dat" ]; then cp "$bindir/tarvfont.dat" "$host/"; else : >"$host/tarvfont.dat"; fi
printf '[Config]\nLanguage=ja\n[Online]\nApiHost=localhost\nArchiveHost=localhost\nPort=%s\nCaFile=%s\n' \
    "$port" "$tmp/certs/ca.pem" >"$host/TarvLibView.ini"
cache="$host/ModCash"

(cd "$host" && exec ./TarvLibView >"$tmp/viewer.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$viewer_title" | head -n1)
[ -n "$win" ] || { echo "FAIL: the main dialog did not appear"; cat "$tmp/viewer.out"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"

# Right click on "..." (control 101), wait for the selection dialog, pick the
# row-th library (from 0, in sorted order) and confirm with Enter.
choose_library() {
    local row=$1 dlg
    xdotool mousemove --sync --window "$win" "$(px 196)" "$(py 11)" click 3
    # Searched again and again rather than with --sync: the list's progress
    # window may close while xdotool looks at it, and xdotool then gives up
    # on an X error.
    dlg=""
    for _ in $(seq 60); do
        dlg=$(xdotool search --onlyvisible --name '^ライブラリ選択$' 2>/dev/null | head -n1)
        [ -n "$dlg" ] && break
        sleep 0.5
    done
    [ -n "$dlg" ] || return 1
    sleep 0.5
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key Home
    local i
    for ((i = 0; i < row; i++)); do xdotool key Down; done
    sleep 0.3
    xdotool key Return
}

# ---- pick Resistors_ThroughHole (AB, Resistors_ThroughHole, Slow) -----------------
if choose_library 1; then pass "right click on ... showed the selection dialog"; else fail "no selection dialog"; fi
for _ in $(seq 100); do [ -f "$cache/Resistors_ThroughHole.pretty.zip" ] && break; sleep 0.1; done
sleep 1
if cmp -s "$cache/Resistors_ThroughHole.pretty.zip" "$zip"; then
    pass "the library archive was downloaded into the cache"
else
    fail "no archive in the cache ($(ls "$cache" 2>&1))"
fi
[ -f "$cache/ModIds.idx" ] && pass "the library index was written" || fail "no ModIds.idx"
if [ "$(sort "$cache/ModIds.idx" | tr '\n' ' ')" = "AB.pretty Resistors_ThroughHole.pretty Slow.pretty " ] &&
    grep -q 'page=1 ' "$tmp/server/requests.log" && grep -q 'page=2 ' "$tmp/server/requests.log"; then
    pass "both pretty-printed pages of the list were read"
else
    fail "the list's pages: $(cat "$cache/ModIds.idx" | tr '\n' ' ') / $(grep -c repos "$tmp/server/requests.log") requests"
fi

# The first part in the list (R_Array_SIP10), then Copy.
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
sleep 1
xdotool mousemove --sync --window "$win" "$(px 290)" "$(py 11)" click 1
sleep 1
xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got.bin" 2>"$tmp/xclip.err"
"$tarvlib" --ini "$host/tarv.ini" --font "$host/tarvfont.dat" clip "$cache/Resistors_ThroughHole.pretty.zip" R_Array_SIP10 >"$tmp/want.bin"
"$tarvlib" --ini "$host/tarv.ini" --font "$host/tarvfont.dat" clip "$folder/R_Array_SIP10.kicad_mod" R_Array_SIP10 >"$tmp/want2.bin"
if [ -s "$tmp/want.bin" ] && cmp -s "$tmp/got.bin" "$tmp/want.bin" && cmp -s "$tmp/got.bin" "$tmp/want2.bin"; then
    pass "clipboard equals tarvlib clip of the archive and of the .kicad_mod ($(stat -c %s "$tmp/want.bin") bytes)"
else
    fail "clipboard differs from tarvlib clip"; cat "$tmp/xclip.err"
fi

# ---- cancel a slow download: nothing is left behind -----------------------------
requests_before=$(wc -l <"$tmp/server/requests.log")
choose_library 2 || fail "no selection dialog the second time"
progress=""
for _ in $(seq 50); do
    progress=$(xdotool search --onlyvisible --name "$viewer_title" 2>/dev/null | grep -v "^$win\$" | head -n1)
    [ -n "$progress" ] && break
    sleep 0.1
done
sleep 1.5
if [ -n "$progress" ]; then
    xdotool windowfocus --sync "$progress" 2>/dev/null
    xdotool key Escape
    pass "the progress window showed during the download"
else
    fail "no progress window"
fi
for _ in $(seq 30); do
    [ "$(xdotool search --onlyvisible --name "$viewer_title" | wc -l)" -eq 1 ] && break
    sleep 0.1
done
left=$(ls -A "$cache" | grep -v -x -e 'Resistors_ThroughHole.pretty.zip' -e 'ModIds.idx')
if [ -z "$left" ] && [ "$(xdotool search --onlyvisible --name "$viewer_title" | wc -l)" -eq 1 ]; then
    pass "Cancel closed the progress window and left no file"
else
    fail "after Cancel: cache holds '$left'"
fi
n=$(( $(wc -l <"$tmp/server/requests.log") - requests_before ))
[ "$n" -eq 1 ] && pass "one request for the cancelled download of a second-page library (the list came from memory)" || fail "$n requests after the first library"
kill -0 "$viewer_pid" 2>/dev/null && pass "the viewer runs on" || fail "the viewer is gone"

kill "$viewer_pid" 2>/dev/null
wait "$viewer_pid" 2>/dev/null

# ---- a second start within the week: list and library from the cache ------------
requests_before=$(wc -l <"$tmp/server/requests.log")
(cd "$host" && exec ./TarvLibView >>"$tmp/viewer.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$viewer_title" | head -n1)
sleep 1
choose_library 1 || fail "no selection dialog after the restart"
sleep 2
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
sleep 1
xdotool mousemove --sync --window "$win" "$(px 290)" "$(py 11)" click 1
sleep 1
xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got2.bin" 2>/dev/null
n=$(( $(wc -l <"$tmp/server/requests.log") - requests_before ))
if [ "$n" -eq 0 ] && cmp -s "$tmp/got2.bin" "$tmp/want.bin"; then
    pass "after a restart the library came from the cache without a request"
else
    fail "after a restart: $n requests, clipboard $(stat -c %s "$tmp/got2.bin" 2>/dev/null) bytes"
fi
kill "$viewer_pid" 2>/dev/null
wait "$viewer_pid" 2>/dev/null
if grep -l -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$tmp/viewer.out" 2>/dev/null; then
    fail "sanitizer report in the viewer's output"; cat "$tmp/viewer.out"
fi
if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all online end-to-end checks passed"
