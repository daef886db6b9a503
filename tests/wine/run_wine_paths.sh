#!/usr/bin/env bash
# File names outside the system's ANSI code page, under Wine on Xvfb: the
# package is unpacked into a folder with such a name and a library with
# such a name lies beside it. On an English system (C.UTF-8, code page 1252)
# a Japanese, an accented and an emoji name; on a Japanese one (ja_JP.UTF-8,
# code page 932) an accented and an emoji name. For each:
#  - tarvlib.exe started from that folder finds its tarv.ini there and
#    lists the library named bare (as tarv.ini names it): the Linux rows;
#  - tarvlib.exe clip --all of the library's full path into a new folder
#    of such a name: the Linux blocks under the same names;
#  - TarvLibView.exe started bare finds its tarv.ini without asking and
#    lists its entry (written in CP932, as the host editor writes it, when
#    the name can be); a second start hands another such path over
#    (WM_COPYDATA), and the first shows that one; on Exit the settings file
#    beside it remembers the path in UTF-8.
# And tarvlib.exe has no render: its usage leaves it out, and render --all
# leaves no folder behind.
#   run_wine_paths.sh WIN_BIN TARVLIB LIBRARY
# LIBRARY: a small library file both programs read (tests/e2e/e2e.lib).
# Exit 0 passed, 1 failed, 77 skipped (no Wine, Xvfb or xdotool, or no
# Windows build in WIN_BIN).
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 WIN_BIN TARVLIB LIBRARY" >&2
    exit 2
fi
winbin=$1 tarvlib=$2 library=$3
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
source "$e2e/common.sh"
require_tools Xvfb xdotool wine wineserver
for exe in TarvLibView.exe tarvlib.exe tarvwinprobe.exe; do
    [ -f "$winbin/$exe" ] || { echo "SKIP: no Windows build in $winbin ($exe missing; scripts/build-windows makes it)"; exit 77; }
done
make_scratch tarv-wine-paths
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
start_xvfb
export WINEPREFIX="$tmp/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init >/dev/null 2>&1
winpath() { printf 'Z:%s' "${1//\//\\}"; }   # a Linux path as Wine's drive Z: sees it
probe_win() { wine "$winbin/tarvwinprobe.exe" "$@" | tr -d '\r'; }

viewer_title_is() {  # wait until the viewer's title is $1
    for _ in $(seq 50); do [ "$(probe_win title TarvLibView)" = "$1" ] && return 0; sleep 0.2; done
    return 1
}

# One row of the table: the system's locale, the folder, the library's name.
check_case() {
    local locale=$1 folder=$2 name=$3
    local label="$locale: '$folder/$name'"
    local dir="$tmp/$folder"
    # Wine takes the Windows locale (and its code page) from the name in
    # LC_ALL, and the charset of Linux file names from the C library, which
    # must know the locale: ja_JP.UTF-8 is made in the scratch folder.
    if [ "$locale" = ja_JP.UTF-8 ]; then
        [ -n "$ja_locales" ] || { echo "note: no ja_JP.UTF-8 locale could be made; '$folder/$name' left out"; return; }
        export LOCPATH=$ja_locales
    else
        unset LOCPATH
    fi
    export LC_ALL=$locale 2>/dev/null   # (the shell itself need not know the locale)
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    local acp want_acp=1252
    [ "${locale%%_*}" = ja ] && want_acp=932
    acp=$(probe_win acp)
    [ "$acp" = "$want_acp" ] || { fail "$label: Wine's code page is '$acp', not $want_acp"; return; }
    mkdir -p "$dir"
    cp "$winbin/TarvLibView.exe" "$winbin/tarvlib.exe" "$winbin/tarvfont.dat" "$dir/"
    cp "$library" "$dir/$name"
    cp "$library" "$dir/2 $name"
    # The host editor writes tarv.ini in CP932: so when the name can be written in it.
    local entry=UTF-8
    if printf '%s' "$name" | iconv -f UTF-8 -t CP932 >"$tmp/entry" 2>/dev/null; then
        entry=CP932
    else
        printf '%s' "$name" >"$tmp/entry"
    fi
    # (Its first line is the file's title, no section.)
    { printf 'TARV configuration\r\n[LibraryFiles]\r\nFileName:'; cat "$tmp/entry"; printf '\r\n'; } >"$dir/tarv.ini"
    "$tarvlib" --ini "$dir/tarv.ini" list "$dir/$name" >"$tmp/want.list" 2>/dev/null
    [ -s "$tmp/want.list" ] || { fail "$label: tarvlib lists nothing"; return; }

    # tarvlib.exe: its own folder and the bare name, found in tarv.ini's folder
    # (started elsewhere, so not in the current one).
    (cd "$tmp" && wine "$(winpath "$dir/tarvlib.exe")" list "$name" 2>"$tmp/err") | tr -d '\r' >"$tmp/got.list"
    if cmp -s "$tmp/got.list" "$tmp/want.list"; then
        pass "$label: tarvlib.exe (code page $acp) finds its tarv.ini and lists $(wc -l <"$tmp/want.list") parts"
    else
        fail "$label: tarvlib.exe list: $(head -c 300 "$tmp/err")"
    fi
    # clip --all from the full path into a new folder of such a name.
    local out="$dir/out $folder"
    "$tarvlib" --ini "$dir/tarv.ini" clip "$dir/$name" --all -o "$tmp/want.out" 2>/dev/null
    wine "$(winpath "$dir/tarvlib.exe")" --ini "$(winpath "$dir/tarv.ini")" clip "$(winpath "$dir/$name")" --all \
        -o "$(winpath "$out")" 2>"$tmp/err" >/dev/null
    if [ -n "$(ls "$tmp/want.out")" ] && diff -r "$tmp/want.out" "$out" >/dev/null; then
        pass "$label: tarvlib.exe clip --all wrote the $(ls "$out" | wc -l) blocks into '$(basename "$out")'"
    else
        fail "$label: clip --all into '$out': $(head -c 300 "$tmp/err") $(ls "$out" 2>&1 | head -n3)"
    fi
    rm -rf "$tmp/want.out"

    # The viewer: started bare it lists tarv.ini's first entry; a second start
    # hands over another path from its command line.
    (cd "$dir" && exec wine "$(winpath "$dir/TarvLibView.exe")" >"$tmp/viewer.out" 2>&1) &
    local viewer=$!
    pids+=($viewer)
    # (A window that goes while xdotool walks the tree fails a search: ask again.)
    for _ in $(seq 60); do
        xdotool search --onlyvisible --name '(^| - )TarvLibView$' 2>/dev/null | grep -q . && break
        sleep 1
    done
    if ! xdotool search --onlyvisible --name '(^| - )TarvLibView$' 2>/dev/null | grep -q .; then
        fail "$label: the viewer's window did not appear"
        wineserver -k 2>/dev/null
        return
    fi
    local rows
    viewer_title_is "$name - TarvLibView"
    rows=$(probe_win rows TarvLibView 103)
    if [ "$(probe_win title TarvLibView)" = "$name - TarvLibView" ] && [ "$rows" = "$(wc -l <"$tmp/want.list")" ]; then
        pass "$label: the viewer found its tarv.ini and lists its $entry entry ($rows parts)"
    else
        fail "$label: the viewer shows '$(probe_win title TarvLibView)', $rows rows, status '$(probe_win text TarvLibView 109)'"
    fi
    (cd "$dir" && timeout 60 wine "$(winpath "$dir/TarvLibView.exe")" "$(winpath "$dir/2 $name")" >/dev/null 2>&1)
    viewer_title_is "2 $name - TarvLibView" && pass "$label: a second start handed its path over" ||
        fail "$label: after the hand-over the viewer shows '$(probe_win title TarvLibView)'"
    local r
    r=$(probe_win rect TarvLibView 2)
    if [ -n "$r" ]; then
        set -- $r
        xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
    fi
    for _ in $(seq 100); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$viewer" 2>/dev/null; then
        fail "$label: the viewer did not end on Exit"
        wineserver -k 2>/dev/null
    fi
    grep -qF "Library=$(winpath "$dir/2 $name")" "$dir/TarvLibView.ini" &&
        pass "$label: the settings file remembers the path in UTF-8" ||
        fail "$label: the settings file holds '$(grep -a '^Library=' "$dir/TarvLibView.ini" 2>&1)'"
}

# render is not part of tarvlib.exe: its usage leaves it out, and render
# --all stops before it makes its folder.
export LC_ALL=C.UTF-8
wine "$winbin/tarvlib.exe" --help 2>&1 | tr -d '\r' >"$tmp/help"
if grep -q '^  clip ' "$tmp/help" && ! grep -q render "$tmp/help"; then
    pass "tarvlib.exe --help leaves render out"
else
    fail "tarvlib.exe --help: $(grep render "$tmp/help" | head -n1)"
fi
wine "$winbin/tarvlib.exe" render "$(winpath "$library")" --all -o "$(winpath "$tmp/sheet")" >/dev/null 2>"$tmp/err"
rc=$?
[ "$rc" -eq 3 ] && [ ! -e "$tmp/sheet" ] && pass "tarvlib.exe render --all exits 3 and leaves no folder" ||
    fail "tarvlib.exe render --all: status $rc, folder $([ -e "$tmp/sheet" ] && echo made || echo none), $(head -c 200 "$tmp/err")"

# The Japanese locale from the C library's sources (package locales), for
# this run only; without them the Japanese rows are left out.
ja_locales="$tmp/locales"
mkdir -p "$ja_locales"
localedef -i ja_JP -f UTF-8 "$ja_locales/ja_JP.UTF-8" >/dev/null 2>&1 || ja_locales=

check_case C.UTF-8 "部品 ライブラリ" "LED部品.lbr"
check_case C.UTF-8 "Café libs" "Résistance.lbr"
check_case C.UTF-8 "libs 🔌" "plug🔌.lbr"
check_case ja_JP.UTF-8 "Crème libs" "Café.lbr"
check_case ja_JP.UTF-8 "ツール 🔧" "部品🔧.lbr"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all non-ASCII path checks passed"
