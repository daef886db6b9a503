#!/usr/bin/env bash
# The Windows build under Wine on Xvfb (one Wine prefix for the run, in the
# scratch folder):
#  1. tarvlib.exe gives the same clipboard bytes under the same file names
#     (clip --all: one NAME.bin per row, named from the row) as the Linux
#     tarvlib for every part of the sample host folder and of the corpus,
#     plain and mirrored;
#  2. TarvLibView.exe with the Win32 fake host editor: select a part, Copy,
#     the host is brought forward, reads "TarvClip_t02" from the Windows
#     clipboard on the paste command and gets the bytes of tarvlib clip,
#     plain and mirrored; a second start raises the first and exits; F5 with
#     the host in front raises the viewer; a screenshot of the dialog;
#  3. the X11 viewer hands a copy to the host editor under Wine through
#     tarvhandoff.exe ([Config] WineHandOff auto, off, and a command);
#  4. tarvlib.exe fetches the library list over Schannel from the local TLS
#     test server, trusting the test authority through [Online] CaFile, and
#     refuses a self-signed server and a wrong host name.
#   run_wine_tests.sh WIN_BIN TARVLIB TARVLIBVIEW E2E_PROBE CORPUS OUTDIR
# Exit 0 passed, 1 failed, 77 skipped (no Wine, Xvfb, xdotool or xclip, or
# no Windows build in WIN_BIN).
set -u
if [ $# -ne 6 ]; then
    echo "usage: $0 WIN_BIN TARVLIB TARVLIBVIEW E2E_PROBE CORPUS OUTDIR" >&2
    exit 2
fi
winbin=$1 tarvlib=$2 x11viewer=$3 probe=$4 corpus=$5 outdir=$6
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
support="$here/../support"
source "$e2e/common.sh"
require_tools Xvfb xdotool xclip wine wineserver python3 openssl
for exe in TarvLibView.exe tarvlib.exe tarvhandoff.exe tarvfakehost.exe tarvwinprobe.exe; do
    [ -f "$winbin/$exe" ] || { echo "SKIP: no Windows build in $winbin ($exe missing; scripts/build-windows makes it)"; exit 77; }
done
make_scratch tarv-wine
# Wine's server and its services end with the run.
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
start_xvfb
echo "display $DISPLAY"

# ---- the Wine prefix, made once for this run ----------------------------------------
export WINEPREFIX="$tmp/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init >/dev/null 2>&1
# The dialogs ask for "MS Gothic"; a Linux system has the IPA fonts instead.
for pair in "MS Gothic=IPAGothic" "MS PGothic=IPAPGothic"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
done
winpath() { printf 'Z:%s' "${1//\//\\}"; }   # a Linux path as Wine's drive Z: sees it
probe_win() { wine "$winbin/tarvwinprobe.exe" "$@" | tr -d '\r'; }

# ---- 1. tarvlib.exe and tarvlib give the same bytes ------------------------------------
ini="$winbin/tarv.ini" font="$winbin/tarvfont.dat"
files=("$winbin"/sample.*)
for f in kicad_mod/Resistors_ThroughHole.pretty kicad_mod/Diode_SMD.pretty zip/Resistors_ThroughHole.pretty.zip \
         kicad_pcb/LNA915.kicad_pcb eagle/SparkFun-LED.lbr legacy/rf.mod legacy/ui_shield.brd \
         kicad6plus/SW_Gateron_LowProfile_THT.kicad_mod kicad6plus/SW_Kailh_Choc_V1V2_HotSwap_Hybrid.kicad_mod \
         pictures/irkit_logo.bmp pictures/adafruit_jpg_test.jpg pictures/image-gif_interlaced.gif; do
    [ -e "$corpus/$f" ] && files+=("$corpus/$f")
done
[ ${#files[@]} -gt 12 ] || echo "note: no corpus at $corpus; the samples alone are compared"
total=0
for f in "${files[@]}"; do
    name=$(basename "$f")
    for mode in plain mirror; do
        opt=(); [ "$mode" = mirror ] && opt=(--mirror)
        # Pictures: white painted too, so a black-and-white logo gives a part.
        case "$name" in *.bmp|*.jpg|*.gif) opt+=(--layers 1,2,4,8,16,32,1) ;; esac
        mkdir -p "$tmp/cli/$name.$mode.linux" "$tmp/cli/$name.$mode.win"
        "$tarvlib" --ini "$ini" --font "$font" clip "$f" --all "${opt[@]}" -o "$tmp/cli/$name.$mode.linux" 2>/dev/null
        lrc=$?
        wine "$winbin/tarvlib.exe" --ini "$(winpath "$ini")" --font "$(winpath "$font")" clip "$(winpath "$f")" \
            --all "${opt[@]}" -o "$(winpath "$tmp/cli/$name.$mode.win")" 2>/dev/null
        wrc=$?
        n=$(ls "$tmp/cli/$name.$mode.linux" | wc -l)
        # The same names on both sides (diff -r tells a file only one has),
        # one per row that gave a part, and each with the same bytes.
        lopt=(); case "$name" in *.bmp|*.jpg|*.gif) lopt=(--layers 1,2,4,8,16,32,1) ;; esac
        rows=$("$tarvlib" --ini "$ini" --font "$font" list "$f" "${lopt[@]}" 2>/dev/null | wc -l)
        if [ "$n" -gt 0 ] && [ "$lrc" -eq "$wrc" ] && { [ "$n" -eq "$rows" ] || [ "$lrc" -eq 1 ]; } &&
            diff -r "$tmp/cli/$name.$mode.linux" "$tmp/cli/$name.$mode.win" >/dev/null; then
            total=$((total + n))
        elif [ "$n" -eq 0 ] && [ "$lrc" -eq 1 ] && [ "$wrc" -eq 1 ] && [ -z "$(ls "$tmp/cli/$name.$mode.win")" ]; then
            # The corpus JPEG holds no pure colour: no part on either side.
            echo "note: $name gives no part on either system ($mode); nothing to compare"
        else
            fail "tarvlib.exe $name $mode: $n parts, status $lrc/$wrc, $(diff -rq "$tmp/cli/$name.$mode.linux" "$tmp/cli/$name.$mode.win" | head -n3)"
        fi
    done
done
pass "tarvlib.exe under Wine equals tarvlib for $total blocks of ${#files[@]} files (plain and mirrored)"

# ---- 2. the Win32 viewer and the Win32 fake host ---------------------------------------
host="$tmp/host"
mkdir "$host"
cp "$winbin/TarvLibView.exe" "$winbin/tarvfont.dat" "$e2e/e2e.lib" "$host/"
sed -e '/^FileName:/d' -e 's/^\[LibraryFiles\].*/[LibraryFiles]\nFileName:e2e.lib\nFileName:pic.bmp/' "$winbin/tarv.ini" >"$host/tarv.ini"
# 4 x 2 pixels, 24 bits: bottom row red red white white, top row red white red red.
bmp_hdr='\x42\x4d\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
red='\x00\x00\xff' white='\xff\xff\xff'
printf "$bmp_hdr$red$red$white$white$red$white$red$red" >"$host/pic.bmp"
hostlog="$tmp/host.log"
wine "$winbin/tarvfakehost.exe" "$(winpath "$hostlog")" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q '^ready' "$hostlog" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$hostlog" 2>/dev/null || { echo "FAIL: the fake host did not start"; exit 1; }
pastes() { grep -c '^paste' "$hostlog"; }
wait_paste() {  # count: wait until that many pastes were logged
    for _ in $(seq 100); do [ "$(pastes)" -ge "$1" ] && return 0; sleep 0.1; done
    return 1
}

(cd "$host" && exec wine TarvLibView.exe >"$tmp/viewer.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^TarvLibView$' | head -n1)
[ -n "$win" ] || { echo "FAIL: the Win32 main dialog did not appear"; cat "$tmp/viewer.out"; exit 1; }
sleep 1
click_control() {  # the middle of control $1 of the window titled $2 (default the viewer)
    local r
    r=$(probe_win rect "${2:-TarvLibView}" "$1") || return 1
    set -- $r
    xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
    sleep 0.5
}
foreground_is() {  # wait until the foreground window is titled $1
    for _ in $(seq 40); do [ "$(probe_win foreground)" = "$1" ] && return 0; sleep 0.2; done
    return 1
}

r=$(probe_win rect TarvLibView 103); set -- $r
xdotool mousemove --sync $(($1 + 30)) $(($2 + 6)) click 1   # the first row of the part list
sleep 1
[ "$(probe_win enabled TarvLibView 1)" = 1 ] || fail "Copy is not enabled after selecting a part"
check_paste() {  # label, count, tarvlib options
    local label=$1 count=$2; shift 2
    "$tarvlib" --ini "$host/tarv.ini" clip "$host/e2e.lib" "R1608,chip resistor" "$@" >"$tmp/want.bin"
    if wait_paste "$count" && [ -s "$tmp/want.bin" ] && cmp -s "$hostlog.$count.bin" "$tmp/want.bin"; then
        pass "$label: the host read tarvlib clip's $(stat -c %s "$tmp/want.bin") bytes from the Windows clipboard"
    else
        fail "$label: the host's paste $count differs from tarvlib clip ($(tail -n1 "$hostlog"); $(cmp "$hostlog.$count.bin" "$tmp/want.bin" 2>&1))"
    fi
    grep -q "^paste $count [0-9]* fg=1" "$hostlog" && pass "$label: the host was in front when told to paste" ||
        fail "$label: the host was not in front: $(grep "^paste $count " "$hostlog")"
}
click_control 1
check_paste "Win32 plain" 1
click_control 106
[ "$(probe_win checked TarvLibView 106)" = 1 ] || fail "the mirror box did not tick"
click_control 1
check_paste "Win32 mirrored" 2 --mirror

# A second start raises the first and ends at once.
foreground_is fakehost || fail "the host was not in front before the second start"
(cd "$host" && timeout 60 wine TarvLibView.exe >"$tmp/second.out" 2>&1)
rc=$?
[ "$rc" -eq 0 ] && pass "second start exited 0" || fail "second start exit status $rc"
foreground_is TarvLibView && pass "second start raised the first" || fail "second start: foreground $(probe_win foreground)"
[ "$(probe_win count TarvLibView)" = 1 ] || fail "more than one viewer window after the second start"

# F5 with the host in front raises the viewer. The key goes to the host's
# window, so Wine sees it; the key state of a window of another X client is
# not Wine's to see (the X11 viewer covers that case itself).
xdotool mousemove --sync 1500 1110 click 1   # the host's window, clear of its tool window
foreground_is fakehost || fail "could not bring the host to the front"
xdotool keydown F5; sleep 0.4; xdotool keyup F5
foreground_is TarvLibView && pass "F5 with the host in front raised the viewer" ||
    fail "F5 did not raise the viewer (foreground $(probe_win foreground))"

mkdir -p "$outdir"
sleep 0.5
"$probe" grab "$win" "$outdir/wine-screenshot-main.png" && pass "screenshot saved to $outdir/wine-screenshot-main.png" ||
    fail "screenshot of the Win32 dialog"

# A picture: the combo's second entry, its settings changed in dialog 102, copied (still mirrored).
click_control 102
xdotool key Down
dlg=$(timeout 60 xdotool search --sync --onlyvisible --name '^ビットマップ入力設定$' | head -n1)
if [ -z "$dlg" ]; then
    fail "the picture settings dialog did not appear"
else
    sleep 1
    "$probe" grab "$dlg" "$outdir/wine-screenshot-bitmap-settings.png" &&
        pass "screenshot saved to $outdir/wine-screenshot-bitmap-settings.png"
    # The focus starts on red's layer 1 box: untick it, tick layer 2, confirm.
    xdotool key space Tab space Return
    for _ in $(seq 50); do xdotool search --onlyvisible --name '^ビットマップ入力設定$' >/dev/null 2>&1 || break; sleep 0.1; done
    sleep 1   # the single entry selects itself and loads
    click_control 1
    "$tarvlib" --ini "$host/tarv.ini" clip "$host/pic.bmp" pic.bmp --layers 2,0,0,0,0,0,0 --mirror >"$tmp/want.bin"
    if wait_paste 3 && [ -s "$tmp/want.bin" ] && cmp -s "$hostlog.3.bin" "$tmp/want.bin"; then
        pass "picture: the host read tarvlib clip --layers 2,0,0,0,0,0,0 --mirror ($(stat -c %s "$tmp/want.bin") bytes)"
    else
        fail "picture: the host's paste 3 differs from tarvlib clip ($(tail -n1 "$hostlog"))"
    fi
fi

click_control 2   # Exit
for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer_pid" 2>/dev/null && fail "the Win32 viewer did not end on Exit" || pass "Exit ended the Win32 viewer"

# ---- 3. the X11 viewer hands off to the host under Wine ---------------------------------
x11="$tmp/x11 viewer"
mkdir "$x11"
cp "$x11viewer" "$x11/TarvLibView"
cp "$winbin/tarvhandoff.exe" "$winbin/tarvfont.dat" "$e2e/e2e.lib" "$host/tarv.ini" "$x11/"
(cd "$x11" && exec ./TarvLibView >"$tmp/x11viewer.out" 2>&1) &
pids+=($!)
xwin=$(timeout 30 xdotool search --sync --onlyvisible --name '^TarvLibView$' | head -n1)
[ -n "$xwin" ] || { echo "FAIL: the X11 viewer did not appear"; cat "$tmp/x11viewer.out"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$xwin")"   # WIDTH HEIGHT X Y
px() { echo $((WIDTH * $1 / 414)); }
py() { echo $((HEIGHT * $1 / 238)); }
xdotool mousemove --sync --window "$xwin" "$(px 40)" $(( $(py 24) + 7 )) click 1
sleep 1
x11_copy() {
    xdotool windowraise "$xwin" windowfocus "$xwin" 2>/dev/null
    xdotool mousemove --sync --window "$xwin" "$(px 290)" "$(py 11)" click 1
}
x11_copy
check_paste "X11 viewer, WineHandOff auto" 4
printf '[Config]\nWineHandOff=off\n' >"$x11/TarvLibView.ini"
x11_copy
sleep 3
[ "$(pastes)" -eq 4 ] && pass "WineHandOff=off: no hand-off" || fail "WineHandOff=off still handed off"
# The user's own command: split into arguments, never given to a shell.
mkdir "$tmp/my tools"
mv "$x11/tarvhandoff.exe" "$tmp/my tools/"
printf "[Config]\nWineHandOff=wine '%s/my tools/tarvhandoff.exe'\n" "$tmp" >"$x11/TarvLibView.ini"
x11_copy
check_paste "X11 viewer, WineHandOff command" 5

# ---- 4. Schannel against the local TLS test server --------------------------------------
mkdir "$tmp/certs" "$tmp/server" "$tmp/cache"
"$support/make_test_certs.sh" "$tmp/certs" || { echo "FAIL: test certificates"; exit 1; }
printf 'HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n[{"name":"Resistors_ThroughHole.pretty","x":1},{"name":"AB.pretty","x":2}]' \
    >"$tmp/server/repos.response"
start_server() {  # cert key folder: starts the server, sets port
    python3 "$support/tls_test_server.py" "$1" "$2" "$3" &
    pids+=($!)
    for _ in $(seq 200); do [ -s "$3/port" ] && break; sleep 0.05; done
    port=$(cat "$3/port" 2>/dev/null)
}
start_server "$tmp/certs/server.pem" "$tmp/certs/server.key" "$tmp/server"
online() {  # host, ini name: tarvlib.exe online list
    printf '[Online]\r\nApiHost=%s\r\nArchiveHost=%s\r\nPort=%s\r\nCaFile=%s\r\nTimeout=10\r\n' \
        "$1" "$1" "$port" "$(winpath "$tmp/certs/ca.pem")" >"$tmp/$2"
    rm -f "$tmp/cache/"*
    wine "$winbin/tarvlib.exe" online --cache "$(winpath "$tmp/cache")" --settings "$(winpath "$tmp/$2")" list 2>"$tmp/$2.err"
}
got=$(online localhost ok.ini | tr -d '\r')
if [ "$got" = "$(printf 'AB\nResistors_ThroughHole')" ]; then
    pass "Schannel: the list from the local server, its certificate verified against the CA file"
else
    fail "Schannel: list '$got' ($(cat "$tmp/ok.ini.err"))"
fi
got=$(online 127.0.0.1 ip.ini)
[ $? -eq 4 ] && [ -z "$got" ] && pass "Schannel: a certificate for another name is refused" ||
    fail "Schannel: the name 127.0.0.1 was accepted for a localhost certificate ('$got')"
mkdir "$tmp/self"
cp "$tmp/server/repos.response" "$tmp/self/"
start_server "$tmp/certs/self.pem" "$tmp/certs/self.key" "$tmp/self"
got=$(online localhost self.ini)
[ $? -eq 4 ] && [ -z "$got" ] && pass "Schannel: a self-signed server is refused" ||
    fail "Schannel: a self-signed server was accepted ('$got')"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all Wine checks passed"
