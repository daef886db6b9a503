#!/usr/bin/env bash
# The README's screenshot of a new user's session, in English, on Xvfb with
# the fake host editor: the window resized, a 600-package Eagle library
# filtered down to its QFN packages, one selected and zoomed into around its
# pads with their numbers, the mirror box ticked and the part copied, the status line telling
# that the host editor took the paste command. Rerun it whenever the window
# changes:
#   tests/e2e/readme_screenshot.sh BUILD_DIR OUT.png
# (BUILD_DIR holds bin/TarvLibView, bin/fake_host and bin/e2e_probe.)
# Exit 0 with the picture written, 1 failed, 77 skipped (no Xvfb or xdotool).
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT.png" >&2
    exit 2
fi
bin=$1/bin out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
require_tools Xvfb xdotool
make_scratch tarv-readme
start_xvfb

# ---- a host folder with a 600-package Eagle library ------------------------------
host="$tmp/host"
mkdir "$host"
cp "$bin/TarvLibView" "$bin/tarv.ini" "$host/"
cp "$bin/tarvfont.dat" "$host/" 2>/dev/null || : >"$host/tarvfont.dat"
# QFNs of several sizes, and the usual small packages in many sizes and pitches.
awk 'BEGIN {
    print "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    print "<!DOCTYPE eagle SYSTEM \"eagle.dtd\">";
    print "<eagle version=\"9.6.2\">"; print "<drawing>"; print "<library>"; print "<packages>";
    n = 0;
    split("16 20 24 28 32 40 48 56 64", pins, " ");
    for (p = 1; p <= 9; p++) {
        N = pins[p]; side = N / 4; pitch = (N <= 24 ? 0.5 : 0.4); body = side * pitch + 1.5;
        name = sprintf("QFN-%d_%.0fx%.0fmm_P%.1fmm_EP", N, body, body, pitch);
        printf "<package name=\"%s\">\n<description>QFN, %d pins</description>\n", name, N;
        h = body / 2; start = -(side - 1) * pitch / 2;
        for (i = 0; i < side; i++) {
            c = start + i * pitch;
            printf "<smd name=\"%d\" x=\"%.3f\" y=\"%.3f\" dx=\"0.25\" dy=\"0.8\" layer=\"1\"/>\n", i + 1, -h + 0.3, -c;
            printf "<smd name=\"%d\" x=\"%.3f\" y=\"%.3f\" dx=\"0.25\" dy=\"0.8\" layer=\"1\" rot=\"R90\"/>\n", side + i + 1, c, -h + 0.3;
            printf "<smd name=\"%d\" x=\"%.3f\" y=\"%.3f\" dx=\"0.25\" dy=\"0.8\" layer=\"1\"/>\n", 2 * side + i + 1, h - 0.3, c;
            printf "<smd name=\"%d\" x=\"%.3f\" y=\"%.3f\" dx=\"0.25\" dy=\"0.8\" layer=\"1\" rot=\"R90\"/>\n", 3 * side + i + 1, -c, h - 0.3;
        }
        printf "<smd name=\"EP\" x=\"0\" y=\"0\" dx=\"%.2f\" dy=\"%.2f\" layer=\"1\"/>\n", body / 2, body / 2;
        printf "<wire x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" width=\"0.127\" layer=\"21\"/>\n", -h, h, h, h;
        printf "<wire x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" width=\"0.127\" layer=\"21\"/>\n", -h, -h, h, -h;
        printf "<circle x=\"%.2f\" y=\"%.2f\" radius=\"0.15\" width=\"0.2\" layer=\"21\"/>\n", -h - 0.4, h - 0.4;
        print "</package>"; n++;
    }
    split("R C L D LED F", kinds, " ");
    split("0201 0402 0603 0805 1206 1210 1812 2010 2512", sizes, " ");
    while (n < 600) {
        k = kinds[n % 6 + 1]; s = sizes[int(n / 6) % 9 + 1]; v = int(n / 54);
        printf "<package name=\"%s%s_V%02d\">\n", k, s, v;
        printf "<smd name=\"1\" x=\"-1\" y=\"0\" dx=\"0.9\" dy=\"1.2\" layer=\"1\"/>\n";
        printf "<smd name=\"2\" x=\"1\" y=\"0\" dx=\"0.9\" dy=\"1.2\" layer=\"1\"/>\n";
        printf "<wire x1=\"-0.3\" y1=\"0.8\" x2=\"0.3\" y2=\"0.8\" width=\"0.127\" layer=\"21\"/>\n";
        print "</package>"; n++;
    }
    print "</packages>"; print "</library>"; print "</drawing>"; print "</eagle>";
}' >"$host/parts.lbr"

# Pad numbers on, as a user turns them on from the preview's menu; kept in the settings file.
printf '[View]\nPadNumbers=1\n' >"$host/TarvLibView.ini"

# ---- the fake host editor and the viewer, in English ----------------------------------
hostlog="$tmp/host.log"
: >"$hostlog"
"$bin/fake_host" "$hostlog" &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready' "$hostlog" && break; sleep 0.1; done
(cd "$host" && exec ./TarvLibView --lang en parts.lbr >"$tmp/viewer.out" 2>&1) &
pids+=($!)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$viewer_title" | head -n1)
[ -n "$win" ] || { echo "FAIL: the viewer did not appear"; cat "$tmp/viewer.out"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
W0=$WIDTH H0=$HEIGHT
xdotool windowmove "$win" 40 40
xdotool windowsize "$win" 1000 660
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# A control's place in dialog units at the defined size, moved as the window grew: the
# top row and the filter box right by a third of the added width, the list's and the
# preview's insides with the window.
lw=$(( (WIDTH - W0) / 3 ))
at() { echo $(( W0 * $1 / 414 + ${3:-0} )) $(( H0 * $2 / 251 )); }

# Filter, then Down into the list and a few rows down to the 32-pin QFN.
xdotool mousemove --window "$win" $(at 60 30) click 1
xdotool type --delay 60 "qfn"
sleep 0.3
xdotool key Down Down Down Down Down
sleep 0.8
# Zoom around the pads at the package's lower left: the wheel over the preview.
px=$(( W0 * 200 / 414 + lw )) pw=$(( WIDTH - W0 * 200 / 414 - lw - W0 * 2 / 414 ))
ph=$(( HEIGHT - H0 * 24 / 251 - H0 * 15 / 251 ))
xdotool mousemove --window "$win" $(( px + pw * 35 / 100 )) $(( H0 * 24 / 251 + ph * 62 / 100 ))
for _ in 1 2 3; do xdotool click 4; sleep 0.2; done
# Mirror, then Copy.
xdotool mousemove --window "$win" $(at 216 11 "$lw") click 1
sleep 0.3
xdotool mousemove --window "$win" $(at 290 11 "$lw") click 1
sleep 1
grep -q 'WM_COMMAND' "$hostlog" || { echo "FAIL: the host was not told to paste"; exit 1; }
xdotool windowraise "$win"
sleep 0.5
"$bin/e2e_probe" grab "$win" "$out" || { echo "FAIL: no picture"; exit 1; }
echo "written $out"
