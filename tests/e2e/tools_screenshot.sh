#!/usr/bin/env bash
# The preview's tools on a real X server, in English: a symmetric QFN with a
# through-hole pad in its middle drawn solid with the layer legend and the
# grid (the options as the settings file remembers them), zoomed with +, and
# a Shift-drag measuring from pad 4 to pad 11. Checks the legend's copper
# swatch and the white measuring line in a picture of the window, and keeps
# that picture as OUT.png when given (README's docs/screenshot-tools-linux.png):
#   tests/e2e/tools_screenshot.sh BUILD_DIR [OUT.png]
# (BUILD_DIR holds bin/TarvLibView and bin/e2e_probe.)
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [OUT.png]" >&2
    exit 2
fi
bin=$1/bin out=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
require_tools Xvfb xdotool
make_scratch tarv-tools
start_xvfb
[ -n "$out" ] || out="$tmp/tools.png"

host="$tmp/host"
mkdir "$host"
cp "$bin/TarvLibView" "$bin/tarv.ini" "$host/"
cp "$bin/tarvfont.dat" "$host/" 2>/dev/null || : >"$host/tarvfont.dat"
# QFN-16, 0.5 mm pitch, pads 0.25 x 0.8 mm, a 1.4 mm through-hole pad in the
# middle and silk above and below: symmetric, so its box is centred on 0, 0.
cp "$here/tools_qfn.lbr" "$host/qfn.lbr"
printf '[View]\nSolid=1\nLegend=1\nGrid=1\nPadNumbers=1\nToolsHintShown=1\n' >"$host/TarvLibView.ini"

(cd "$host" && exec ./TarvLibView --lang en qfn.lbr >"$tmp/viewer.out" 2>&1) &
pids+=($!)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$viewer_title" | head -n1)
[ -n "$win" ] || { echo "FAIL: the viewer did not appear"; cat "$tmp/viewer.out"; exit 1; }
sleep 1
xdotool windowmove "$win" 40 40
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
# The preview's place at the defined size (dialog units 200, 24, 212 x 212)
# and its centre, where the part's centre is (the pixel W/2, H/2 of the preview).
left=$(px 200) top=$(py 24) pw=$(px 212) ph=$(py 212)
cx=$(( left + pw / 2 )) cy=$(( top + ph / 2 ))
# A click gives the preview the keys; four + zoom around its centre, from
# the defined 30 pixels per millimetre to 30 x 1.25^4.
xdotool mousemove --window "$win" $cx $cy click 1
for _ in 1 2 3 4; do xdotool key plus; sleep 0.2; done
s=73.2421875
at() { awk -v x="$1" -v y="$2" -v s=$s -v cx=$cx -v cy=$cy 'BEGIN { printf "%d %d", cx + x * s + 0.5, cy - y * s + 0.5 }'; }
read -r ax ay <<<"$(at -1.45 -0.75)"
read -r bx by <<<"$(at 1.45 0.25)"
# Shift and a drag from near pad 4 to near pad 11: the ends snap to their centres.
xdotool mousemove --window "$win" $((ax + 3)) $((ay - 2)) keydown shift mousedown 1
for f in 25 50 75 100; do
    xdotool mousemove --window "$win" $(( ax + (bx - ax) * f / 100 - 3 )) $(( ay + (by - ay) * f / 100 + 2 ))
    sleep 0.1
done
xdotool mouseup 1 keyup shift
# The mouse off the part, so no tip covers the picture.
xdotool mousemove --window "$win" $((left + pw - 20)) $((top + 20))
sleep 0.8
"$bin/e2e_probe" grab "$win" "$out" || { echo "FAIL: no picture"; exit 1; }

# The legend's first row is the top copper's swatch (red in the sample tarv.ini).
n=$("$bin/e2e_probe" count "$out" $((left + 3)) $((top + 5)) 17 17 ff0000)
[ "$n" -ge 50 ] && pass "the legend shows the copper's swatch" || fail "no copper swatch at the legend ($n pixels)"
# The white measuring line at a quarter of its length, within a few pixels.
read -r qx qy <<<"$(at -0.725 -0.5)"
n=$("$bin/e2e_probe" count "$out" $((qx - 4)) $((qy - 4)) 9 9 ffffff)
[ "$n" -ge 2 ] && pass "the measuring line is drawn" || fail "no measuring line at $qx,$qy ($n pixels)"
[ -n "${2:-}" ] && echo "written $out"
[ "$failures" -eq 0 ] || exit 1
