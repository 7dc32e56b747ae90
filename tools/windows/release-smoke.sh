#!/usr/bin/env bash
# Tries the Windows release under wine as a user gets it: installs setup.exe silently into a
# fresh wine prefix; checks the files, the Start-menu shortcut and the uninstall entry; runs the
# installed velmoro-srt-batch.exe against the loopback fake (outputs byte-checked); drives the
# installed window through a run (tools/windows/window-smoke.sh) and keeps its screenshot with
# the end-of-run box; uninstalls silently and checks that only the user's settings are left;
# then unpacks the portable zip elsewhere and runs the command line from there; last, installs
# into a second fresh prefix that sees the host's fonts as they are and drives the window there.
# Usage: tools/windows/release-smoke.sh SETUP_EXE PORTABLE_ZIP FAKE_SERVICE SCREENSHOT_DIR
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
fake=$(realpath "$3")
shots=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
fake_pid=""
cleanup() {
    [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "release smoke test FAILED: $*" >&2
    exit 1
}
step() { echo "  - $*"; }

echo "== the release under wine, in a fresh prefix"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 || true
wineserver -w
windows_path() { wine cmd /c "echo $1" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_path '%LOCALAPPDATA%')
install_dir=$(winepath -u "$local_app_data\\Programs\\VelmoroBatchSRTTranslator" 2>/dev/null)
settings_dir=$(winepath -u "$local_app_data\\VelmoroBatchSRTTranslator" 2>/dev/null)
shortcut="$(winepath -u "$(windows_path '%APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs" \
    2>/dev/null)/Velmoro Batch SRT Translator.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoroBatchSRTTranslator'

wine "$setup" /S
wineserver -w
for f in velmoro-batch-srt-translator.exe velmoro-srt-batch.exe icon/icon.ico LICENSE.txt \
    THIRD-PARTY-NOTICES.txt uninstall.exe; do
    [ -f "$install_dir/$f" ] || fail "not installed: $f"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
wine reg query "$key" >"$work/uninstall-entry" 2>/dev/null || fail "no uninstall entry"
tr -d '\r' <"$work/uninstall-entry" | sed 's/^ *//' >"$work/entry"
for value in DisplayName DisplayVersion DisplayIcon UninstallString QuietUninstallString \
    EstimatedSize; do
    grep -q "^$value" "$work/entry" || fail "the uninstall entry has no $value"
done
grep -q 'DisplayIcon.*velmoro-batch-srt-translator.exe' "$work/entry" || fail "no icon"
step "installed per user into $install_dir; shortcut and uninstall entry present"

# --- The loopback fake service; it serves while its standard input stays open.
mkfifo "$work/fake-in"
"$fake" 900 <"$work/fake-in" >"$work/fake-url" &
fake_pid=$!
exec 7>"$work/fake-in"
for _ in $(seq 100); do [ -s "$work/fake-url" ] && break; sleep 0.1; done
export VELMORO_TRANSLATE_URL
VELMORO_TRANSLATE_URL=$(head -1 "$work/fake-url")

# Runs PROGRAM on a fresh film folder and checks its output byte for byte.
translate_with() {
    local program=$1 films="$work/films-$2"
    mkdir -p "$films"
    printf '1\n00:00:01,000 --> 00:00:02,000\nHello 2024\n' >"$films/Movie.srt"
    wine "$program" --num4 "Z:${films//\//\\}" >"$work/cli-$2.log" 2>&1 ||
        { cat "$work/cli-$2.log"; fail "$program failed"; }
    printf '1\r\n00:00:01,000 --> 00:00:02,000\r\n[vi] Hello hai ngh\xc3\xacn kh\xc3\xb4ng tr\xc4\x83m hai m\xc6\xb0\xc6\xa1i b\xe1\xbb\x91n\r\n' \
        >"$work/expected"
    cmp "$films/Movie_vi.srt" "$work/expected" || fail "$2: Movie_vi.srt differs"
}
translate_with "$install_dir/velmoro-srt-batch.exe" installed
step "the installed velmoro-srt-batch.exe translated a film: bytes as expected"

"$here/window-smoke.sh" "$install_dir/velmoro-batch-srt-translator.exe" "$fake" "$work/shots"
cp "$work/shots/windows-finished-box.png" "$shots/screenshot-windows-installed.png"
step "the installed window ran; $shots/screenshot-windows-installed.png"

[ -f "$settings_dir/config.json" ] || fail "no settings after using the programs"
wine "$install_dir/uninstall.exe" /S
wineserver -w
# The uninstaller runs from a copy of itself in the temporary folder; give it time to finish.
for _ in $(seq 100); do [ -e "$install_dir" ] || break; sleep 0.1; done
[ -e "$install_dir" ] && fail "left behind: $(find "$install_dir" | tr '\n' ' ')"
[ -e "$shortcut" ] && fail "the shortcut is left"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left"
[ -f "$settings_dir/config.json" ] || fail "the uninstaller removed the user's settings"
step "uninstalled: program, shortcut and entry gone; the user's settings kept"

# The portable copy keeps everything beside itself: nothing may appear in %LOCALAPPDATA%.
rm -rf "$settings_dir"
mkdir -p "$work/portable"
(cd "$work/portable" && python3 -m zipfile -e "$zip" .)
portable_cli=$(ls "$work"/portable/*/velmoro-srt-batch.exe)
portable_dir=$(dirname "$portable_cli")
[ -f "$portable_dir/portable" ] || fail "the zip has no file 'portable'"
translate_with "$portable_cli" portable
[ -e "$settings_dir" ] && fail "the portable copy wrote to %LOCALAPPDATA%: $(ls "$settings_dir")"
[ -f "$portable_dir/data/memory.sqlite3" ] || fail "the portable copy kept no memory in data/"
step "the portable zip's velmoro-srt-batch.exe translated a film from $portable_dir; its memory is in data/, nothing in %LOCALAPPDATA%"
# A new user's wine: a fresh prefix that sees the host's fonts, with nothing copied in or named
# in its stead. The installed window must start there, pick a monospaced log face and run.
echo "== the installed window in a fresh prefix with the host's fonts"
export WINEPREFIX="$work/bare"
wineboot --init >/dev/null 2>&1 || true
wineserver -w
wine "$setup" /S
wineserver -w
bare_install=$(winepath -u "$(windows_path '%LOCALAPPDATA%')\\Programs\\VelmoroBatchSRTTranslator" \
    2>/dev/null)
"$here/window-smoke.sh" "$bare_install/velmoro-batch-srt-translator.exe" "$fake" \
    "$work/bare-shots" --bare
cp "$work/bare-shots/windows-finished-box.png" "$shots/screenshot-windows-bare-prefix.png"
step "the window ran in a bare prefix; $shots/screenshot-windows-bare-prefix.png"
echo "Release smoke test under wine: passed."
