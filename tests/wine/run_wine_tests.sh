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
#     refuses a self-signed server and a wrong host name;
#  5. the Win32 viewer in English: a filtered Eagle library, its part zoomed
#     with pad numbers and mirrored (the README's screenshot), and dialog 101
#     from the local server: the pretty-printed list of two pages, with the
#     note of a third page refused;
#  6. the Win32 preview drawn solid with the legend and the grid, and a
#     Shift-drag measurement (the README's Windows picture of the tools).
#   run_wine_tests.sh WIN_BIN TARVLIB TARVLIBVIEW E2E_PROBE CORPUS OUTDIR [MAKE_TEST_JPEG]
# Exit 0 passed, 1 failed, 77 skipped (no Wine, Xvfb, xdotool or xclip, or
# no Windows build in WIN_BIN).
set -u
if [ $# -ne 6 ] && [ $# -ne 7 ]; then
    echo "usage: $0 WIN_BIN TARVLIB TARVLIBVIEW E2E_PROBE CORPUS OUTDIR [MAKE_TEST_JPEG]" >&2
    exit 2
fi
winbin=$1 tarvlib=$2 x11viewer=$3 probe=$4 corpus=$5 outdir=$6 make_jpeg=${7:-}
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
# The dialogs ask for "MS Gothic" (in English for a dialog font linked to
# "MS UI Gothic"); a Linux system has the IPA fonts instead.
for pair in "MS Gothic=IPAGothic" "MS PGothic=IPAPGothic" "MS UI Gothic=IPAGothic"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
done
winpath() { printf 'Z:%s' "${1//\//\\}"; }   # a Linux path as Wine's drive Z: sees it
probe_win() { wine "$winbin/tarvwinprobe.exe" "$@" | tr -d '\r'; }

# ---- 1. tarvlib.exe and tarvlib give the same bytes ------------------------------------
ini="$winbin/tarv.ini" font="$winbin/tarvfont.dat"
files=("$winbin"/sample.*)
# Every library and picture of the corpus (its licence and source notes aside).
for f in "$corpus"/kicad_mod/*.pretty "$corpus"/zip/* "$corpus"/kicad_pcb/* "$corpus"/eagle/* "$corpus"/legacy/* \
         "$corpus"/kicad6plus/*.kicad_mod "$corpus"/pictures/*; do
    [ -e "$f" ] && files+=("$f")
done
[ ${#files[@]} -gt 12 ] || echo "note: no corpus at $corpus; the samples alone are compared"
# Octagon pads and curved wires at many sizes, places and angles: their
# corners and centres come from sin, cos and atan2, whose last bits the C
# libraries of the two systems round differently.
LC_ALL=C awk 'BEGIN {
    print "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    print "<eagle version=\"9.6.2\"><drawing><layers><layer number=\"1\" name=\"Top\"/><layer number=\"21\" name=\"tPlace\"/></layers><library><packages>"
    for (p = 0; p < 40; p++) {
        printf "<package name=\"OCT%02d\">\n", p
        for (k = 0; k < 10; k++) {
            n = p * 10 + k
            printf "<pad name=\"%d\" x=\"%.4f\" y=\"%.4f\" drill=\"0.5\" diameter=\"%.4f\" shape=\"octagon\" rot=\"R%d\"/>\n",
                k + 1, k * 2.54 - 11.43 + n * 0.0013, (p % 7) * 0.317, 0.8 + 0.0371 * n, (n * 7) % 360
            printf "<wire x1=\"%.3f\" y1=\"2.1\" x2=\"%.3f\" y2=\"%.3f\" width=\"0.1\" layer=\"21\" curve=\"%.2f\"/>\n",
                -3 + n * 0.011, 3.3 - n * 0.007, -1.7 + n * 0.003, (n * 13.7) % 340 - 169.5
        }
        print "</package>"
    }
    print "</packages></library></drawing></eagle>"
}' >"$tmp/octagons.lbr"
files+=("$tmp/octagons.lbr")
# The corpus JPEG has no pure colour left after the reduction at 192; this
# one keeps its colours pure, so the Windows Imaging Component and libjpeg
# must give the same part.
if [ -n "$make_jpeg" ] && "$make_jpeg" "$tmp/squares.jpg"; then
    files+=("$tmp/squares.jpg")
else
    echo "note: no JPEG of pure colours made; WIC is compared on the corpus JPEG alone"
fi
total=0 jpeg_notes=0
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
        elif [ "$name" != squares.jpg ] && [ "$n" -eq 0 ] && [ "$lrc" -eq 1 ] && [ "$wrc" -eq 1 ] &&
             [ -z "$(ls "$tmp/cli/$name.$mode.win")" ]; then
            # The corpus JPEG holds no pure colour: no part on either side.
            echo "note: $name gives no part on either system ($mode); nothing to compare"
        elif [ "$name" != squares.jpg ] && case "$name" in *.jpg|*.jpeg) true ;; *) false ;; esac; then
            # Only a photograph's JPEG may differ: the Windows Imaging Component
            # and libjpeg-turbo may round a pixel's colour differently (their
            # inverse DCT and chroma upsampling), and a colour next to the
            # reduction's threshold then lands on the other side.
            echo "note: $name ($mode) differs, as a JPEG decoded by the Windows Imaging Component may: $(diff -rq "$tmp/cli/$name.$mode.linux" "$tmp/cli/$name.$mode.win" | wc -l) of $n blocks"
            jpeg_notes=$((jpeg_notes + 1))
        else
            fail "tarvlib.exe $name $mode: $n parts, status $lrc/$wrc, $(diff -rq "$tmp/cli/$name.$mode.linux" "$tmp/cli/$name.$mode.win" | head -n3)"
        fi
    done
done
pass "tarvlib.exe under Wine equals tarvlib for $total blocks of ${#files[@]} files (plain and mirrored): no difference outside $jpeg_notes JPEG comparisons noted above"

# ---- 2. the Win32 viewer and the Win32 fake host ---------------------------------------
host="$tmp/host"
mkdir "$host"
cp "$winbin/TarvLibView.exe" "$winbin/tarvfont.dat" "$e2e/e2e.lib" "$host/"
sed -e '/^FileName:/d' -e 's/^\[LibraryFiles\].*/[LibraryFiles]\nFileName:e2e.lib\nFileName:pic.bmp/' "$winbin/tarv.ini" >"$host/tarv.ini"
# 4 x 2 pixels, 24 bits: bottom row red red white white, top row red white red red.
bmp_hdr='\x42\x4d\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
red='\x00\x00\xff' white='\xff\xff\xff'
printf "$bmp_hdr$red$red$white$white$red$white$red$red" >"$host/pic.bmp"
# The interface in Japanese, as the settings file may ask.
printf '[Config]\r\nLanguage=ja\r\n' >"$host/TarvLibView.ini"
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
# The title names the library on show: "FILE - TarvLibView".
win=$(timeout 60 xdotool search --sync --onlyvisible --name '(^| - )TarvLibView$' | head -n1)
[ -n "$win" ] || { echo "FAIL: the Win32 main dialog did not appear"; cat "$tmp/viewer.out"; exit 1; }
sleep 1
click_control() {  # the middle of control $1 of the window titled $2 (default the viewer)
    local r
    r=$(probe_win rect "${2:-TarvLibView}" "$1")
    [ -n "$r" ] || return 1   # no such window or control: a failed check, not a dead script
    set -- $r
    xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
    sleep 0.5
}
foreground_is() {  # wait until the foreground window is titled $1 (or "... - $1")
    local t
    for _ in $(seq 40); do
        t=$(probe_win foreground)
        [ "$t" = "$1" ] || [ "${t% - $1}" != "$t" ] && return 0
        sleep 0.2
    done
    return 1
}

[ "$(probe_win enabled TarvLibView 1)" = 0 ] && [ "$(probe_win enabled TarvLibView 106)" = 1 ] &&
    pass "before a part is chosen Copy is disabled and the mirror box can be set" ||
    fail "before a part: Copy enabled $(probe_win enabled TarvLibView 1), mirror box enabled $(probe_win enabled TarvLibView 106)"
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

# A second start with a file hands it to the first, which opens it and comes
# to the front; the second ends at once with 0.
eagle="$corpus/eagle/SparkFun-LED.lbr"
[ -f "$eagle" ] || eagle="$winbin/sample.lbr"
cp "$eagle" "$host/"
eagle_name=$(basename "$eagle")
xdotool mousemove --sync 1500 1110 click 1   # the host in front
foreground_is fakehost || fail "could not bring the host to the front"
(cd "$host" && timeout 60 wine TarvLibView.exe "$eagle_name" >"$tmp/handover.out" 2>&1)
rc=$?
[ "$rc" -eq 0 ] && pass "second start with a file exited 0" || fail "second start with a file: exit status $rc"
for _ in $(seq 50); do [ "$(probe_win title TarvLibView)" = "$eagle_name - TarvLibView" ] && break; sleep 0.2; done
[ "$(probe_win title TarvLibView)" = "$eagle_name - TarvLibView" ] && pass "the first viewer opened the file handed over" ||
    fail "hand-over: title '$(probe_win title TarvLibView)'"
foreground_is TarvLibView && pass "the hand-over raised the first viewer" ||
    fail "hand-over: foreground $(probe_win foreground)"
[ "$(probe_win count TarvLibView)" = 1 ] || fail "more than one viewer window after the hand-over"
# The same message from another program is refused: nothing opens.
answer=$(probe_win handover TarvLibView "$(winpath "$host/e2e.lib")")
sleep 1
[ "$answer" = 0 ] && [ "$(probe_win title TarvLibView)" = "$eagle_name - TarvLibView" ] &&
    pass "a hand-over from another program is refused" ||
    fail "a hand-over from another program: answer '$answer', title '$(probe_win title TarvLibView)'"
total=$("$tarvlib" --ini "$host/tarv.ini" list "$host/$eagle_name" 2>/dev/null | wc -l)
[ "$(probe_win rows TarvLibView 103)" = "$total" ] || fail "the list shows $(probe_win rows TarvLibView 103) of $total parts"

# The filter box: typed text narrows the list and its count, case ignored;
# Down moves into the list and selects its first row.
want=$("$tarvlib" --ini "$host/tarv.ini" list "$host/$eagle_name" 2>/dev/null | grep -ci smd)
click_control 107
xdotool type --delay 80 SmD
sleep 1
count=$(probe_win text TarvLibView 108) rows=$(probe_win rows TarvLibView 103)
if [ "$want" -gt 0 ] && [ "$want" -lt "$total" ] && [ "$count" = "$want / $total" ] && [ "$rows" = "$want" ]; then
    pass "the filter narrowed the list to $rows of $total rows ('$count')"
else
    fail "filter: count '$count', $rows rows, want $want of $total"
fi
xdotool key Down
sleep 1
[ "$(probe_win enabled TarvLibView 1)" = 1 ] && pass "Down in the filter box selected the first row shown" ||
    fail "Down in the filter box selected no part"

# A larger window grows the list (a third of the extra width, all the extra
# height) and the preview. Maximising is not shown: without a window
# manager Wine maximises the Win32 window but not its X11 window, so the
# size is set as a window manager sets it.
read -r cw0 ch0 <<<"$(probe_win client TarvLibView)"
read -r _ _ lw0 lh0 <<<"$(probe_win rect TarvLibView 103)"
read -r _ _ pw0 ph0 <<<"$(probe_win rect TarvLibView 104)"
xdotool windowsize "$win" $((cw0 + 300)) $((ch0 + 200))
sleep 1.5
read -r cw ch <<<"$(probe_win client TarvLibView)"
read -r _ _ lw lh <<<"$(probe_win rect TarvLibView 103)"
read -r _ _ pw ph <<<"$(probe_win rect TarvLibView 104)"
dw=$((cw - cw0)) dh=$((ch - ch0))
if [ "$dw" -gt 0 ] && [ "$dh" -gt 0 ] && [ "$lw" -eq $((lw0 + dw / 3)) ] && [ "$lh" -eq $((lh0 + dh)) ] &&
   [ "$pw" -eq $((pw0 + dw - dw / 3)) ] && [ "$ph" -eq $((ph0 + dh)) ]; then
    pass "the window grew by ${dw}x$dh: list ${lw0}x$lh0 -> ${lw}x$lh, preview ${pw0}x$ph0 -> ${pw}x$ph"
else
    fail "resize by ${dw}x$dh: list ${lw0}x$lh0 -> ${lw}x$lh, preview ${pw0}x$ph0 -> ${pw}x$ph"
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
xwin=$(timeout 30 xdotool search --sync --onlyvisible --name '(^| - )TarvLibView$' | head -n1)
[ -n "$xwin" ] || { echo "FAIL: the X11 viewer did not appear"; cat "$tmp/x11viewer.out"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$xwin")"   # WIDTH HEIGHT X Y
# px and py (common.sh): dialog units of the window's defined layout in pixels.
xdotool mousemove --sync --window "$xwin" "$(px 40)" $(( $(py 39) + 7 )) click 1   # the first row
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
    for _ in $(seq 600); do [ -s "$3/port" ] && break; sleep 0.05; done  # up to 30 s: python3 may start slowly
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

# ---- 5. the Win32 viewer in English: the browser and dialog 101 ---------------------------
# The list as the service serves it: pretty-printed, two pages joined by a
# Link field, names of nested objects beside the repositories' own; a third
# page refused for the rate limit makes the list possibly incomplete.
repo() {  # name id
    printf '  {\n    "id": %s,\n    "name": "%s",\n    "owner": {\n      "login": "KiCad"\n    },\n    "license": {\n      "name": "Other.pretty"\n    }\n  }' "$2" "$1"
}
link() { printf 'Link: <https://api.github.com/organizations/3374914/repos?per_page=100&page=%s>; rel="next"\r\n' "$1"; }
{
    printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n'; link 2; printf '\r\n[\n'
    repo Resistors_ThroughHole.pretty 1; printf ',\n'; repo kicad-footprints 2; printf ',\n'; repo AB.pretty 3
    printf '\n]\n'
} >"$tmp/server/route-_orgs_KiCad_repos_per_page_100_page_1"
{
    printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n'; link 3; printf '\r\n[\n'
    repo Slow.pretty 101
    printf '\n]\n'
} >"$tmp/server/route-_orgs_KiCad_repos_per_page_100_page_2"
printf 'HTTP/1.1 403 Forbidden\r\nX-RateLimit-Remaining: 0\r\nContent-Type: application/json\r\n\r\n{"message": "API rate limit exceeded"}\n' \
    >"$tmp/server/route-_orgs_KiCad_repos_per_page_100_page_3"
printf '[Config]\r\nLanguage=ja\r\n[Online]\r\nApiHost=localhost\r\nArchiveHost=localhost\r\nPort=%s\r\nCaFile=%s\r\nTimeout=10\r\n' \
    "$(cat "$tmp/server/port")" "$(winpath "$tmp/certs/ca.pem")" >"$host/TarvLibView.ini"
(cd "$host" && exec wine TarvLibView.exe --lang en "$eagle_name" >"$tmp/viewer2.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 60 xdotool search --sync --onlyvisible --name "^$eagle_name - TarvLibView\$" | head -n1)
if [ -z "$win" ]; then
    fail "the Win32 viewer did not open $eagle_name given on its command line"
else
    sleep 1
    [ "$(probe_win text TarvLibView 105)" = Settings ] && pass "--lang en: the buttons speak English" ||
        fail "--lang en: the settings button says '$(probe_win text TarvLibView 105)'"
    # Filtered, a part selected, zoomed twice around a point with pad numbers, mirrored.
    # Without a window manager the new window gets the keyboard once X gives it the focus.
    xdotool windowfocus "$win" 2>/dev/null
    click_control 107
    click_control 107
    xdotool type --delay 80 smd
    sleep 1
    r=$(probe_win rect TarvLibView 103); set -- $r
    xdotool mousemove --sync $(($1 + 40)) $(($2 + 8)) click 1
    sleep 1
    r=$(probe_win rect TarvLibView 104); set -- $r
    mx=$(($1 + $3 / 2 + 20)) my=$(($2 + $4 / 2 + 10))
    xdotool mousemove --sync $mx $my click 4 click 4
    sleep 0.5
    xdotool click 3   # the preview's menu opens at the mouse; its first entry: pad numbers
    sleep 1
    xdotool mousemove --sync $((mx + 30)) $((my + 9)) click 1
    sleep 0.5
    [ "$(probe_win checked TarvLibView 106)" = 1 ] || click_control 106
    sleep 1
    grep -q '^PadNumbers=1' "$host/TarvLibView.ini" && pass "the preview menu turned pad numbers on (remembered)" ||
        fail "pad numbers were not turned on"
    "$probe" grab "$win" "$outdir/wine-screenshot-browser.png" &&
        pass "screenshot saved to $outdir/wine-screenshot-browser.png" || fail "screenshot of the browser"

    # Dialog 101 from the local server.
    r=$(probe_win rect TarvLibView 101); set -- $r
    xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 3
    dlg=$(timeout 60 xdotool search --sync --onlyvisible --name '^Choose a library$' | head -n1)
    if [ -z "$dlg" ]; then
        fail "dialog 101 did not appear"
    else
        sleep 1
        items=$(probe_win items 'Choose a library' 101 | tr '\n' ' ')
        [ "$items" = "AB Resistors_ThroughHole Slow " ] && pass "dialog 101 lists both pages of the pretty-printed list" ||
            fail "dialog 101 lists '$items'"
        note=$(probe_win text 'Choose a library' 102)
        if [ "$(probe_win visible 'Choose a library' 102)" = 1 ] &&
           [ "$note" = "Part of the list could not be fetched: it may not show every library" ]; then
            pass "dialog 101 notes that the list may be incomplete"
        else
            fail "dialog 101's note: '$note' (visible $(probe_win visible 'Choose a library' 102))"
        fi
        "$probe" grab "$dlg" "$outdir/wine-screenshot-library-dialog.png" &&
            pass "screenshot saved to $outdir/wine-screenshot-library-dialog.png"
        xdotool key Escape
        sleep 0.5
    fi
    click_control 2   # Exit
    for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$viewer_pid" 2>/dev/null && fail "the English viewer did not end on Exit"
fi

# ---- 6. a dead host: the hand-off helper says the paste was not taken ----------------
# The X11 viewer says "the host editor took the paste command" only on the
# helper's status 0; with the host gone it must answer 1.
wine taskkill /f /im tarvfakehost.exe >/dev/null 2>&1
sleep 1
wine "$tmp/my tools/tarvhandoff.exe" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 1 ] && pass "with the host gone tarvhandoff.exe exits 1 (not taken)" ||
    fail "with the host gone tarvhandoff.exe exits $rc"

# ---- 7. high DPI: layout, fonts and preview follow LogPixels ---------------------------
# The English interface at 96, 144 and 192 DPI: the window's inside grows
# with the DPI (within a tenth, the fonts' sizes being whole pixels), and
# the main window is grabbed for a look. (Keys sent here, F1 or Down in the
# library field, did not reach the window after part 6 under this harness;
# the picture dialog and the usage text were looked at by hand.)
dpihost="$tmp/dpi"
mkdir "$dpihost"
cp "$host/TarvLibView.exe" "$host/tarvfont.dat" "$host/tarv.ini" "$host/e2e.lib" "$host/pic.bmp" "$dpihost/"
base_w=0
for dpi in 96 144 192; do
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    printf '[Config]\r\nLanguage=en\r\n' >"$dpihost/TarvLibView.ini"
    (cd "$dpihost" && exec wine TarvLibView.exe e2e.lib >"$tmp/viewer-dpi.out" 2>&1) &
    viewer_pid=$!
    pids+=($viewer_pid)
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^e2e.lib - TarvLibView$' | head -n1)
    if [ -z "$win" ]; then
        fail "$dpi DPI: the viewer did not appear"
        continue
    fi
    sleep 1.5
    r=$(probe_win rect TarvLibView 103)
    if [ -n "$r" ]; then
        set -- $r
        xdotool mousemove --sync $(($1 + $3 / 3)) $(($2 + 3 * $4 / 100 + 4)) click 1   # the first row: a preview
        sleep 1
    fi
    read -r cw ch <<<"$(probe_win client TarvLibView)"
    [ "$dpi" -eq 96 ] && base_w=$cw
    want=$((base_w * dpi / 96))
    if [ "$base_w" -gt 0 ] && [ "$cw" -ge $((want * 9 / 10)) ] && [ "$cw" -le $((want * 11 / 10)) ]; then
        pass "$dpi DPI: the window's inside is ${cw}x$ch (${base_w} wide at 96 DPI)"
    else
        fail "$dpi DPI: the window's inside is ${cw}x$ch, want about $want wide"
    fi
    "$probe" grab "$win" "$outdir/wine-screenshot-main-${dpi}dpi.png" && pass "screenshot saved to $outdir/wine-screenshot-main-${dpi}dpi.png"
    click_control 2   # Exit
    for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

# ---- 8. the Win32 preview's tools: solid, legend, grid, a measurement -------------------
# The QFN of tests/e2e/tools_qfn.lbr with the options as the settings file
# remembers them, zoomed with + around the preview's centre (30 x 1.25^4
# pixels per millimetre) and a Shift-drag from pad 4 to pad 11 (the README's
# Windows picture of the tools).
tools="$tmp/tools"
mkdir "$tools"
cp "$winbin/TarvLibView.exe" "$winbin/tarvfont.dat" "$winbin/tarv.ini" "$tools/"
cp "$e2e/tools_qfn.lbr" "$tools/qfn.lbr"
printf '[Config]\r\nLanguage=en\r\n[View]\r\nSolid=1\r\nLegend=1\r\nGrid=1\r\nPadNumbers=1\r\nToolsHintShown=1\r\n' \
    >"$tools/TarvLibView.ini"
(cd "$tools" && exec wine TarvLibView.exe qfn.lbr >"$tmp/viewer3.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^qfn.lbr - TarvLibView$' | head -n1)
if [ -z "$win" ]; then
    fail "the Win32 viewer did not open qfn.lbr"
else
    sleep 1
    xdotool windowfocus "$win" 2>/dev/null
    r=$(probe_win rect TarvLibView 104); set -- $r
    pl=$1 pt=$2 pw=$3 ph=$4
    cx=$((pl + pw / 2)) cy=$((pt + ph / 2))
    xdotool mousemove --sync $cx $cy click 1
    for _ in 1 2 3 4; do xdotool key plus; sleep 0.3; done
    at() { awk -v x="$1" -v y="$2" -v cx=$cx -v cy=$cy 'BEGIN { s = 73.2421875; printf "%d %d", cx + x * s + 0.5, cy - y * s + 0.5 }'; }
    read -r ax ay <<<"$(at -1.45 -0.75)"
    read -r bx by <<<"$(at 1.45 0.25)"
    xdotool mousemove --sync $((ax + 3)) $((ay - 2)) keydown shift mousedown 1
    for f in 25 50 75 100; do
        xdotool mousemove --sync $(( ax + (bx - ax) * f / 100 - 3 )) $(( ay + (by - ay) * f / 100 + 2 ))
        sleep 0.2
    done
    xdotool mouseup 1 keyup shift
    xdotool mousemove --sync $((pl + pw - 20)) $((pt + 20))
    sleep 1
    shot="$outdir/wine-screenshot-tools.png"
    if "$probe" grab "$win" "$shot"; then
        # The window's own corner, to turn screen places into the picture's.
        eval "$(xdotool getwindowgeometry --shell "$win")"
        n=$("$probe" count "$shot" $((pl - X + 3)) $((pt - Y + 5)) 17 17 ff0000)
        [ "$n" -ge 50 ] && pass "Win32: the legend shows the copper's swatch" ||
            fail "Win32: no copper swatch at the legend ($n pixels)"
        read -r qx qy <<<"$(at -0.725 -0.5)"
        n=$("$probe" count "$shot" $((qx - X - 4)) $((qy - Y - 4)) 9 9 ffffff)
        [ "$n" -ge 2 ] && pass "Win32: the measuring line is drawn (screenshot $shot)" ||
            fail "Win32: no measuring line ($n pixels)"
    else
        fail "screenshot of the Win32 preview's tools"
    fi
    click_control 2   # Exit
    for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
fi

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all Wine checks passed"
