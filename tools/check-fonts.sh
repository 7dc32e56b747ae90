#!/usr/bin/env bash
# Runs the window's font test twice, with fontconfig shown the fonts of a plain Debian desktop
# and then those fonts and fonts-noto-mono (which an image viewer or Ghostscript pulls in, and
# which Qt calls proportional). The log must be monospaced either way.
# Usage: tools/check-fonts.sh WINDOW_TESTS
set -euo pipefail
cd "$(dirname "$0")/.."
tests=$(realpath "$1")
tools/install-deps.sh fonts-noto-mono fonts-dejavu-core fonts-wqy-microhei fontconfig
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plain=(/usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/wqy)
noto=$(dirname "$(fc-list -f '%{file}\n' 'Noto Sans Mono' | head -1)")
if [ -z "$noto" ] || [ "$noto" = "." ]; then
    echo "check-fonts: Noto Sans Mono is not installed" >&2
    exit 1
fi
for set in without with; do
    dirs=("${plain[@]}")
    [ "$set" = with ] && dirs+=("$noto")
    {
        echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
        for d in "${dirs[@]}"; do echo "<dir>$d</dir>"; done
        echo "<cachedir>$work/cache-$set</cachedir>"
        echo '<include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>'
    } >"$work/$set.conf"
    export FONTCONFIG_FILE="$work/$set.conf"
    # The set is what it claims to be, so that neither run passes by accident.
    seen=$(fc-list 'Noto Sans Mono' family | wc -l)
    if { [ "$set" = with ] && [ "$seen" -eq 0 ]; } || { [ "$set" = without ] && [ "$seen" -ne 0 ]; }; then
        echo "check-fonts: fontconfig sees $seen Noto Sans Mono faces $set the package" >&2
        exit 1
    fi
    echo "== the window's fonts $set fonts-noto-mono: $(fc-list : family | sort -u | tr '\n' ';')"
    QT_QPA_PLATFORM=offscreen "$tests" firstStartPreselectsVietnameseInEnglish
done
