#!/usr/bin/env bash
# The desktop integration and the installation: the .desktop file passes
# desktop-file-validate, the MIME types build a MIME database, and
# cmake --install puts every file in its place, where the installed tarvlib
# and TarvLibView find their module, font and samples.
#   check_install.sh BUILD_DIR SOURCE_DIR
# Exit 0 passed, 1 failed, 77 skipped (no desktop-file-validate).
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
    exit 2
fi
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
require_tools desktop-file-validate
make_scratch tarv-install

if out=$(desktop-file-validate "$source/packaging/tarvlibview.desktop" 2>&1) && [ -z "$out" ]; then
    pass "desktop-file-validate accepts tarvlibview.desktop"
else
    fail "desktop-file-validate: $out"
fi
if command -v update-mime-database >/dev/null && [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
    mkdir -p "$tmp/mime/packages"
    cp /usr/share/mime/packages/freedesktop.org.xml "$tmp/mime/packages/"
    cp "$source/packaging/tarvlibview-mime.xml" "$tmp/mime/packages/tarvlibview.xml"
    update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1
    if grep -q 'application/x-kicad-footprint:\*\.kicad_mod' "$tmp/mime/globs2" &&
       grep -q 'application/x-tarv-library' "$tmp/mime/types" && ! grep -qi -e error -e warning "$tmp/mime.log"; then
        pass "the MIME types build a MIME database"
    else
        fail "the MIME types: $(cat "$tmp/mime.log")"
    fi
    # Every type the .desktop file names is one of ours or a standard one.
    for type in $(sed -n 's/^MimeType=//p' "$source/packaging/tarvlibview.desktop" | tr ';' ' '); do
        grep -qx "$type" "$tmp/mime/types" || fail "the .desktop file names the unknown type $type"
    done
fi

prefix="$tmp/prefix"
if cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    pass "cmake --install into $prefix"
else
    fail "cmake --install: $(tail -5 "$tmp/install.log")"
fi
for f in bin/TarvLibView bin/tarvlib lib/tarvlibview/tarvrender.so share/tarvlibview/tarvfont.dat \
         share/tarvlibview/tarvfont.dat.NOTICE share/tarvlibview/tarv.ini share/tarvlibview/sample.lib \
         share/applications/tarvlibview.desktop share/icons/hicolor/scalable/apps/tarvlibview.svg \
         share/mime/packages/tarvlibview.xml share/man/man1/tarvlib.1; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# The installed tarvlib finds the samples' host configuration, the font and its drawing module.
samples="$prefix/share/tarvlibview"
if "$prefix/bin/tarvlib" --ini "$samples/tarv.ini" render "$samples/sample.kicad_mod" --index 0 -o "$tmp/r.png" &&
   [ -s "$tmp/r.png" ]; then
    pass "the installed tarvlib renders with its module from lib/tarvlibview"
else
    fail "the installed tarvlib cannot render"
fi
a=$("$prefix/bin/tarvlib" --ini "$samples/tarv.ini" dump "$samples/sample.kicad_mod" --index 0 --json)
b=$("$build/bin/tarvlib" --ini "$samples/tarv.ini" --font "$build/bin/tarvfont.dat" dump "$samples/sample.kicad_mod" --index 0 --json)
[ -n "$a" ] && [ "$a" = "$b" ] && pass "the installed tarvlib draws texts with the installed font" ||
    fail "the installed tarvlib's texts differ from the build's"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all installation checks passed"
