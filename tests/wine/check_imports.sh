#!/usr/bin/env bash
# Reads the import table of every .exe in the Windows package as Windows'
# loader would, and fails on any DLL that is not part of Windows itself: the
# zip is unpacked on a bare PC, so nothing else is there to be found.
# (Wine ships its own zlib1.dll, libstdc++ and others; running under Wine
# would not show the fault.) Each .exe must also carry a version resource
# (type 16) naming its own file as OriginalFilename, and the zip a
# README.txt for the Windows user.
#   check_imports.sh PACKAGE.zip
# Exit 0 passed, 1 failed, 77 skipped (no package, no objdump or unzip).
set -u
zip=$1
command -v x86_64-w64-mingw32-objdump >/dev/null || { echo "SKIP: no x86_64-w64-mingw32-objdump"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
[ -f "$zip" ] || { echo "SKIP: no Windows package $zip (scripts/build-windows makes it)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$tmp" || exit 1

# The DLLs every Windows since 7 carries in its system folder, in lower case;
# the C runtime's api sets match by their prefix below.
allowed=" kernel32.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll shell32.dll shlwapi.dll ole32.dll
 oleaut32.dll advapi32.dll crypt32.dll secur32.dll ws2_32.dll windowscodecs.dll msvcrt.dll ucrtbase.dll
 winhttp.dll bcrypt.dll ntdll.dll version.dll imm32.dll uxtheme.dll dwmapi.dll shcore.dll "
allowed=" $(echo $allowed) "   # one blank between names, line ends included
status=0
count=0
while IFS= read -r -d '' exe; do
    count=$((count + 1))
    name=${exe#"$tmp"/}
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
    [ -n "$dlls" ] || { echo "FAIL: $name: no import table read"; status=1; continue; }
    for dll in $dlls; do
        case "$dll" in api-ms-win-crt-*.dll|api-ms-win-core-*.dll) continue ;; esac
        case "$allowed" in *" $dll "*) continue ;; esac
        echo "FAIL: $name imports $dll, which Windows does not carry"
        status=1
    done
    # The top level of the resource tree lists one entry per type.
    if ! x86_64-w64-mingw32-objdump -p "$exe" |
        awk '/Resource Directory section/ {r = 1} r && /^[0-9a-f]+   Entry: ID: 0x000010,/ {f = 1} END {exit !f}'; then
        echo "FAIL: $name has no version resource"
        status=1
    elif ! python3 - "$exe" <<'PY'
import os, re, sys
path = sys.argv[1]
data = open(path, "rb").read()
# The key, its end, padding to 32 bits, the value (UTF-16).
key = "OriginalFilename\0".encode("utf-16-le")
value = os.path.basename(path).encode("utf-16-le")
sys.exit(0 if re.search(re.escape(key) + b"(\\0\\0)?" + re.escape(value) + b"\\0\\0", data) else 1)
PY
    then
        echo "FAIL: $name: its version resource does not name it as OriginalFilename"
        status=1
    fi
    echo "$name: $(echo $dlls)"
done < <(find "$tmp" -iname '*.exe' -print0)
[ "$count" -gt 0 ] || { echo "FAIL: no .exe in $zip"; status=1; }
# The Windows user's readme, for Notepad: CR LF line ends.
readme=$(find "$tmp" -name README.txt | head -n1)
if [ -z "$readme" ]; then
    echo "FAIL: no README.txt in $zip"
    status=1
elif grep -q "[^$(printf '\r')]\$" "$readme" || ! grep -q 'APPDATA' "$readme"; then
    echo "FAIL: README.txt has bare LF line ends or does not say where settings go"
    status=1
fi
exit $status
