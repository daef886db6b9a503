#!/usr/bin/env bash
# End-to-end test of the viewer on a real X server (Xvfb, no window manager):
# copy a part plain and mirrored and compare the clipboard with tarvlib, see
# the fake host editor raised and told to paste, a second start raising the
# first, the bring-to-front key, a picture through its settings dialog, a
# black-on-white logo turned into silkscreen with black ink, screenshots of
# the main dialog and the picture dialog, Enter in the library field opening
# the typed library without a copy, a second start handing a file to the
# running viewer, a start on a second display opening its own window, a 100 MB library listed behind its progress window and
# cancelled, the window resized with its screenshot, and its place
# remembered on exit.
#   run_e2e.sh TARVLIBVIEW TARVLIB FAKE_HOST E2E_PROBE OUTDIR
# The fake host sits in the lower right corner, clear of the centred dialog.
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xclip or xdotool).
set -u
if [ $# -ne 5 ]; then
    echo "usage: $0 TARVLIBVIEW TARVLIB FAKE_HOST E2E_PROBE OUTDIR" >&2
    exit 2
fi
viewer_bin=$1 tarvlib=$2 fake_host=$3 probe=$4 outdir=$5
here=$(cd "$(dirname "$0")" && pwd)
bindir=$(dirname "$viewer_bin")
source "$here/common.sh"
require_tools Xvfb xclip xdotool
make_scratch tarv-e2e

# ---- the X server, on a display of its own choosing --------------------------
start_xvfb
echo "display $DISPLAY"

# ---- a host folder of the test's own, with the viewer copied into it --------
host="$tmp/host"
mkdir "$host"
cp "$viewer_bin" "$host/TarvLibView"
cp "$here/e2e.lib" "$host/e2e.lib"
sed -e '/^FileName:/d' -e 's/^\[LibraryFiles\].*/[LibraryFiles]\nFileName:e2e.lib\nFileName:pic.bmp\nFileName:logo.bmp/' "$bindir/tarv.ini" >"$host/tarv.ini"
if [ -f "$bindir/tarvfont.dat" ]; then
    cp "$bindir/tarvfont.dat" "$host/tarvfont.dat"
else
    # A native part draws no text; the file only has to be there.
    echo "note: no tarvfont.dat in $bindir, using an empty stand-in"
    : >"$host/tarvfont.dat"
fi
# The interface in Japanese whatever the test machine's locale, so the
# dialogs are found by their defined titles.
printf '[Config]\nLanguage=ja\n' >"$host/TarvLibView.ini"

# ---- the fake host editor ----------------------------------------------------
hostlog="$tmp/host.log"
: >"$hostlog"
"$fake_host" "$hostlog" &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready' "$hostlog" && break; sleep 0.1; done
host_win=$(awk '/^ready/ {print $2; exit}' "$hostlog")
[ -n "$host_win" ] || { echo "FAIL: the fake host did not start"; exit 1; }

# ---- the viewer --------------------------------------------------------------
(cd "$host" && exec ./TarvLibView >"$tmp/viewer.out" 2>&1) &
viewer_pid=$!
pids+=($viewer_pid)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$viewer_title" | head -n1)
if [ -z "$win" ]; then
    echo "FAIL: the main dialog did not appear"; cat "$tmp/viewer.out"; exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"   # WIDTH HEIGHT X Y
echo "main dialog $win at $X,$Y size ${WIDTH}x$HEIGHT"
click_du() { xdotool mousemove --sync --window "$win" "$(px "$1")" "$(py "$2")" click 1; sleep 0.5; }

top_window() { "$probe" top; }
wait_top() {  # wait until window $1 is the topmost one
    for _ in $(seq 30); do [ "$(top_window)" = "$1" ] && return 0; sleep 0.1; done
    return 1
}
host_lines() { grep -c -v '^ready' "$hostlog"; }

# Presses Copy (control 1) and compares the clipboard with tarvlib clip.
copy_matches() {  # label, file, part name, tarvlib options...
    local label=$1 file=$2 name=$3
    shift 3
    click_du 290 11
    sleep 0.5
    xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got.bin" 2>"$tmp/xclip.err"
    "$tarvlib" --ini "$host/tarv.ini" clip "$file" "$name" "$@" >"$tmp/want.bin"
    if [ -s "$tmp/want.bin" ] && cmp -s "$tmp/got.bin" "$tmp/want.bin"; then
        pass "$label clipboard equals tarvlib clip${*:+ $*} ($(stat -c %s "$tmp/want.bin") bytes)"
    else
        fail "$label clipboard differs from tarvlib clip${*:+ $*}"
        cat "$tmp/xclip.err"; cmp "$tmp/got.bin" "$tmp/want.bin"
    fi
}

check_copy() {  # label, tarvlib options...
    local label=$1; shift
    local before
    before=$(host_lines)
    copy_matches "$label" "$host/e2e.lib" "R1608,chip resistor" "$@"
    for _ in $(seq 30); do [ "$(host_lines)" -gt "$before" ] && break; sleep 0.1; done
    local line
    line=$(grep -v '^ready' "$hostlog" | tail -n1)
    if [ "$(host_lines)" -eq $((before + 1)) ] && [ "$line" = "WM_COMMAND 32 322 0 to=main top=1 focus=1" ]; then
        pass "$label: host raised, focused and told to paste"
    else
        fail "$label: host log after copy: '$line' ($(host_lines) lines, $before before)"
    fi
}

# Select the first part: a click on the list's first row (control 103).
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
sleep 1
check_copy "plain"

# Tick the mirror check box (control 106) and copy again.
click_du 216 11
check_copy "mirrored" --mirror

# ---- a second start raises the first and ends at once ------------------------
wait_top "$host_win" || fail "the host was not on top before the second start"
start=$(date +%s%N)
(cd "$host" && timeout 20 ./TarvLibView >"$tmp/second.out" 2>&1)
rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$rc" -eq 0 ]; then pass "second start exited 0 after $ms ms"; else fail "second start exit status $rc"; cat "$tmp/second.out"; fi
if wait_top "$win" && [ "$(xdotool getwindowfocus)" = "$win" ]; then
    pass "second start raised and focused the first"
else
    fail "second start did not raise the first (top $(top_window), focus $(xdotool getwindowfocus))"
fi
kill -0 "$viewer_pid" 2>/dev/null || fail "the first viewer is gone"

# ---- the bring-to-front key (F5 by default) ----------------------------------
xdotool windowraise "$host_win" windowfocus "$host_win"
wait_top "$host_win" || fail "could not bring the host to the front"
# Held like a person presses it: the viewer polls the key every 100 ms.
xdotool keydown F5; sleep 0.4; xdotool keyup F5
if wait_top "$win" && [ "$(xdotool getwindowfocus)" = "$win" ]; then
    pass "F5 brought the viewer to the front"
else
    fail "F5 did not bring the viewer to the front (top $(top_window))"
fi

# ---- F1 with the viewer in front: one usage box, however long it is held --------
viewer_windows() { xdotool search --onlyvisible --name "$viewer_title" 2>/dev/null | wc -l; }
xdotool keydown F1; sleep 0.8; xdotool keyup F1
for _ in $(seq 30); do [ "$(viewer_windows)" -ge 2 ] && break; sleep 0.1; done
sleep 0.5
n=$(viewer_windows)
[ "$n" -eq 2 ] && pass "F1 opened one usage box" || fail "F1: $n windows of the viewer, expected 2"
xdotool key Return   # OK of the usage box, which has the focus
for _ in $(seq 30); do [ "$(viewer_windows)" -eq 1 ] && break; sleep 0.1; done
[ "$(viewer_windows)" -eq 1 ] || fail "the usage box did not close"

# ---- screenshot of the main dialog -------------------------------------------
mkdir -p "$outdir"
sleep 0.5
if "$probe" grab "$win" "$outdir/e2e-screenshot-main.png"; then
    pass "screenshot saved to $outdir/e2e-screenshot-main.png"
else
    fail "screenshot"
fi

# ---- pictures: picked in the combo box, set up in their dialog, copied --------
# Picks the next entry of the library combo (control 102) with Down in its
# field and prints the picture settings dialog's window once it shows.
next_picture_dialog() {
    xdotool windowfocus --sync "$win" 2>/dev/null
    click_du 100 11
    xdotool key Down
    timeout 20 xdotool search --sync --onlyvisible --name '^ビットマップ入力設定$' | head -n1
}
# Once the dialog is confirmed: waits for it to close and the single entry
# to load, then copies (the mirror box still ticked) as copy_matches does.
# Sets before to the host's lines before the copy.
copy_picture() {  # label, file, part name, tarvlib options...
    for _ in $(seq 30); do xdotool search --onlyvisible --name '^ビットマップ入力設定$' >/dev/null 2>&1 || break; sleep 0.1; done
    sleep 1
    before=$(host_lines)
    copy_matches "$@"
}

# 4 x 2 pixels, 24 bits: bottom row red red white white, top row red white red red.
bmp_hdr='\x42\x4d\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
red='\x00\x00\xff' white='\xff\xff\xff'
printf "$bmp_hdr$red$red$white$white$red$white$red$red" >"$host/pic.bmp"
dlg=$(next_picture_dialog)   # the combo's second entry
if [ -z "$dlg" ]; then
    fail "the picture settings dialog did not appear"
else
    pass "the picture settings dialog appeared"
    sleep 0.5
    "$probe" grab "$dlg" "$outdir/e2e-screenshot-bitmap-settings.png" &&
        pass "screenshot saved to $outdir/e2e-screenshot-bitmap-settings.png"
    # The focus starts on red's layer 1 box: untick it, tick layer 2, confirm.
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key space Tab space Return
    copy_picture picture: "$host/pic.bmp" pic.bmp --layers 2,0,0,0,0,0,0 --mirror
    for _ in $(seq 30); do [ "$(host_lines)" -gt "$before" ] && break; sleep 0.1; done
    [ "$(host_lines)" -gt "$before" ] && pass "picture: host told to paste" || fail "picture: no paste message"
    xdotool windowraise "$win" windowfocus "$win" 2>/dev/null
    wait_top "$win"
fi

# A black-on-white logo, 16 x 8 pixels, 1 bit (index 0 black, 1 white) as
# logo files are: the letters "IR" in black strokes on white. Black goes to
# the top silkscreen.
printf '\x42\x4d\x5e\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x10\x00\x00\x00\x08\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x20\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x00\xff\xff\x00\x00\xff\xff\x00\x00\x8d\xdf\x00\x00\xdd\xbf\x00\x00\xdc\x3f\x00\x00\xdd\xdf\x00\x00\x8c\x3f\x00\x00\xff\xff\x00\x00' >"$host/logo.bmp"
dlg=$(next_picture_dialog)   # the third entry
if [ -z "$dlg" ]; then
    fail "logo: the picture settings dialog did not appear"
else
    pass "logo: the picture settings dialog appeared"
    sleep 0.5
    # Only white and black are enabled; the focus starts on white's layer 1
    # box: eight Tabs reach black's layer 3 (the top silkscreen).
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
    sleep 0.3
    "$probe" grab "$dlg" "$outdir/e2e-screenshot-bitmap-logo.png" &&
        pass "screenshot saved to $outdir/e2e-screenshot-bitmap-logo.png"
    xdotool key Return
    copy_picture logo: "$host/logo.bmp" logo.bmp --layers 0,0,0,0,0,0,0,4 --mirror
    strokes=$("$tarvlib" --ini "$host/tarv.ini" dump "$host/logo.bmp" logo.bmp --layers 0,0,0,0,0,0,0,4 | grep -c 'layer=3$')
    [ "$strokes" -eq 13 ] && pass "logo: 13 silkscreen strokes where the letters are black" ||
        fail "logo: $strokes strokes on layer 3, 13 expected"
    xdotool windowraise "$win" windowfocus "$win" 2>/dev/null
    wait_top "$win"
fi

# ---- Enter in the library field opens the typed library, never copies -------
# A library outside the host folder, so only the typed path can reach it.
mkdir "$tmp/typed"
cat >"$tmp/typed/typed.lib" <<'LIB'
[Libraries]
GROUP:C2012,typed capacitor
LAND:X=-1,Y=0,SQ=12,LE=1,NO=1
LAND:X=1,Y=0,SQ=12,LE=1,NO=2
LINE:XS=-2,YS=0.8,XE=2,YE=0.8,AP=1,LE=3
ENDGR:
GROUP:TP2
LAND:X=0,Y=0,AP=16,LE=1,NO=1
ENDGR:
LIB
# Text on the clipboard, so a copy on Enter would show.
printf 'before enter' | xclip -selection clipboard
sleep 0.3
xdotool windowraise "$win" windowfocus --sync "$win" 2>/dev/null
click_du 100 11
xdotool key ctrl+a
xdotool type --delay 20 "$tmp/typed/typed.lib"
before=$(host_lines)
xdotool key Return
sleep 1.5
if xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx TarvClip_t02; then
    fail "Enter in the library field put a part on the clipboard"
else
    pass "Enter in the library field copied nothing"
fi
[ "$(host_lines)" -eq "$before" ] && pass "Enter in the library field sent the host no paste" ||
    fail "Enter in the library field told the host: '$(grep -v '^ready' "$hostlog" | tail -n1)'"
# The list shows the typed library: its first row copies as its first part.
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
sleep 1
click_du 290 11   # Copy, still mirrored
sleep 0.5
xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got.bin" 2>"$tmp/xclip.err"
"$tarvlib" --ini "$host/tarv.ini" clip "$tmp/typed/typed.lib" "C2012,typed capacitor" --mirror >"$tmp/want.bin"
if [ -s "$tmp/want.bin" ] && cmp -s "$tmp/got.bin" "$tmp/want.bin"; then
    pass "typed library: its first part is listed and copies ($(stat -c %s "$tmp/want.bin") bytes)"
else
    fail "typed library: the first row is not its first part"
    cat "$tmp/xclip.err"; cmp "$tmp/got.bin" "$tmp/want.bin"
fi
xdotool windowraise "$win" windowfocus "$win" 2>/dev/null
wait_top "$win"

# ---- a second start with a file hands it to the running viewer -----------------
xdotool windowraise "$host_win" windowfocus "$host_win"
wait_top "$host_win" || fail "could not bring the host to the front"
cp "$tmp/typed/typed.lib" "$tmp/typed/handed.lib"
start=$(date +%s%N)
(cd "$tmp" && timeout 20 "$host/TarvLibView" typed/handed.lib >"$tmp/third.out" 2>&1)
rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 0 ] && pass "a second start with a file exited 0 after $ms ms" || fail "second start with a file: status $rc"
for _ in $(seq 50); do [ "$(xdotool getwindowname "$win")" = "handed.lib - TarvLibView" ] && break; sleep 0.1; done
name=$(xdotool getwindowname "$win")
[ "$name" = "handed.lib - TarvLibView" ] && pass "the running viewer opened the handed file (title '$name')" ||
    fail "the running viewer's title is '$name' after the hand-over"
if wait_top "$win" && [ "$(xdotool getwindowfocus)" = "$win" ]; then
    pass "the hand-over raised and focused the running viewer"
else
    fail "the hand-over did not raise the viewer (top $(top_window))"
fi
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
sleep 1
click_du 290 11   # Copy, still mirrored
sleep 0.5
xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got.bin" 2>"$tmp/xclip.err"
"$tarvlib" --ini "$host/tarv.ini" clip "$tmp/typed/handed.lib" --index 0 --mirror >"$tmp/want.bin"
cmp -s "$tmp/got.bin" "$tmp/want.bin" && pass "the handed library's first part copies" ||
    fail "the handed library's first part does not copy as tarvlib clips it"
xdotool windowraise "$win" windowfocus "$win" 2>/dev/null
wait_top "$win"

# ---- a start on another display opens its own window there --------------------
# One viewer per user and display: the same user on a second X display gets a
# window on that display, and the first viewer keeps its library.
first_name=$(xdotool getwindowname "$win")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display2" 2>"$tmp/xvfb2.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display2" ] && break; sleep 0.1; done
display2=":$(head -n1 "$tmp/display2")"
cp "$tmp/typed/typed.lib" "$tmp/typed/other.lib"
(cd "$tmp" && DISPLAY=$display2 exec "$host/TarvLibView" typed/other.lib >"$tmp/fourth.out" 2>&1) &
other_pid=$!
pids+=($other_pid)
other_win=$(DISPLAY=$display2 timeout 30 xdotool search --sync --onlyvisible --name "other.lib - TarvLibView" | head -n1)
if [ -n "$other_win" ] && kill -0 "$other_pid" 2>/dev/null; then
    pass "a start on display $display2 opened its own window there"
else
    fail "a start on display $display2 showed no window (running: $(kill -0 "$other_pid" 2>/dev/null && echo yes || echo no))"
    cat "$tmp/fourth.out"
fi
name=$(xdotool getwindowname "$win")
[ "$name" = "$first_name" ] && pass "the viewer on $DISPLAY kept its library ('$name')" ||
    fail "the viewer on $DISPLAY shows '$name' after a start on $display2"
kill "$other_pid" 2>/dev/null
wait "$other_pid" 2>/dev/null
xdotool windowraise "$win" windowfocus "$win" 2>/dev/null
wait_top "$win"

# ---- a 100 MB library lists behind a progress window; Cancel stops it -------------
big="$tmp/big.lib"
awk 'BEGIN {
    print "TARV library"; print "[Libraries]";
    for (i = 0; i < 200000; i++) {
      printf "GROUP:PART%06d,generated part %d\n", i, i;
      for (k = 0; k < 4; k++)
        printf "LAND:X=%.3f,Y=%.3f,AP=25,LE=1,NO=%d,PN=P%d\n", k * 1.27, 0.5, k + 1, k + 1;
      printf "LINE:XS=-2.5,YS=1.5,XE=2.5,YE=1.5,AP=2,LE=3\nLINE:XS=-2.5,YS=-1.5,XE=2.5,YE=-1.5,AP=2,LE=3\n";
      printf "RECT:X=0,Y=0,DX=1.2,DY=0.8,ANG=45,AP=1,LE=5\nARC:X=0,Y=0,R=1.5,ST=0,END=180,AP=2,LE=3\n";
      printf "GROUP: TEXT,U%d,X=-1,Y=2,HI=1,PIT=0.8,ANG=0\nLINE:XS=-1,YS=2,XE=-1,YE=3,AP=1,LE=3\nENDGR:\n", i;
      print "ENDGR:";
    }
  }' >"$big"
echo "generated $(du -m "$big" | cut -f1) MiB, 200000 parts"
progress_window() { xdotool search --onlyvisible --name "$box_title" 2>/dev/null | head -n1; }
open_typed() {  # types a path into the library field and presses Enter
    xdotool windowraise "$win" windowfocus --sync "$win" 2>/dev/null
    click_du 100 11
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}
open_typed "$big"
progress=""
for _ in $(seq 100); do progress=$(progress_window); [ -n "$progress" ] && break; sleep 0.05; done
if [ -n "$progress" ]; then
    pass "listing the 100 MB library shows its progress window"
    start=$(date +%s%N)
    # Cancel is clicked rather than Escape pressed: should the listing end
    # first, a key would reach the main window, where Escape closes the viewer.
    read -r pw ph < <(xdotool getwindowgeometry --shell "$progress" 2>/dev/null |
        awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }')
    xdotool mousemove --sync --window "$progress" $((pw - 50)) $((ph - 22)) 2>/dev/null &&
        xdotool click 1
    for _ in $(seq 100); do [ -z "$(progress_window)" ] && break; sleep 0.05; done
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ -z "$(progress_window)" ] && pass "Cancel ended the listing after $ms ms" || fail "the progress window stays after Cancel"
    "$probe" grab "$win" "$outdir/e2e-screenshot-cancelled.png"
else
    fail "no progress window while listing the 100 MB library"
fi
kill -0 "$viewer_pid" 2>/dev/null && pass "the viewer runs on after Cancel" || fail "the viewer is gone after Cancel"
# Listed to its end, the last part copies like tarvlib's.
open_typed "$big"
start=$(date +%s%N)
for _ in $(seq 100); do [ -n "$(progress_window)" ] && break; sleep 0.05; done
for _ in $(seq 1200); do [ -z "$(progress_window)" ] && break; sleep 0.05; done
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ -z "$(progress_window)" ] && pass "the 100 MB library listed in $ms ms" || fail "the 100 MB library did not finish listing"
xdotool windowraise "$win" windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --sync --window "$win" "$(px 40)" $(( $(py 39) + 7 )) click 1
xdotool key End
sleep 1.5
click_du 290 11
sleep 0.5
xclip -selection clipboard -t TarvClip_t02 -o >"$tmp/got.bin" 2>"$tmp/xclip.err"
"$tarvlib" --ini "$host/tarv.ini" clip "$big" "PART199999,generated part 199999" --mirror >"$tmp/want.bin"
cmp -s "$tmp/got.bin" "$tmp/want.bin" && pass "the 100 MB library's last part copies" ||
    fail "the 100 MB library's last part does not copy as tarvlib clips it"
rm -f "$big"

# ---- the window grows, and its size is remembered ------------------------------------
xdotool windowsize --sync "$win" 1100 760 2>/dev/null || xdotool windowsize "$win" 1100 760
sleep 1
W0=$WIDTH H0=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 1100 ] && [ "$HEIGHT" -eq 760 ] && pass "the window was resized to ${WIDTH}x$HEIGHT" ||
    fail "the window is ${WIDTH}x$HEIGHT after resizing to 1100x760"
if "$probe" grab "$win" "$outdir/e2e-screenshot-resized.png"; then
    pass "screenshot saved to $outdir/e2e-screenshot-resized.png"
else
    fail "screenshot of the resized window"
fi
xdotool windowraise "$win" windowfocus --sync "$win" 2>/dev/null

# ---- closing with the Exit button ends the program ----------------------------
# The top row keeps its height and moves right by a third of the added width.
xdotool mousemove --sync --window "$win" $(( W0 * 386 / 414 + (WIDTH - W0) / 3 )) $(( H0 * 11 / 251 )) click 1
for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viewer_pid" 2>/dev/null; then
    fail "the viewer did not end on Exit"
else
    wait "$viewer_pid"; rc=$?
    [ "$rc" -eq 0 ] && pass "Exit ended the viewer with 0" || fail "viewer exit status $rc"
fi
settings=$(tr -d '\r' <"$host/TarvLibView.ini")  # a profile file's lines end in CR LF
grep -q '^Width=1100$' <<<"$settings" && grep -q '^Height=760$' <<<"$settings" &&
    pass "the window's size was remembered" || { fail "the window's size was not remembered"; cat "$host/TarvLibView.ini"; }
if [ -s "$tmp/viewer.out" ]; then echo "--- viewer output:"; cat "$tmp/viewer.out"; fi
# A sanitizer build reports faults on stderr; any report fails the run.
if grep -l -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$tmp/viewer.out" "$tmp/second.out" "$tmp/third.out" "$tmp/fourth.out" 2>/dev/null; then
    fail "sanitizer report in the viewer's output"
fi

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all end-to-end checks passed"
