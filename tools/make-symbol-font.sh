#!/usr/bin/env bash
# Makes ui/resources/fonts/velmoro-symbols.ttf: the symbols and pictographs the window's labels
# and log use (and a few of their kind), cut from Debian's Symbola
# (fonts-symbola; "free for any use") with fonttools' pyftsubset. The window carries it so that
# these glyphs never depend on the system's font fallback. Run it again only to change the set.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh fonts-symbola fonttools
pyftsubset /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf \
    --unicodes="U+2190-2193,U+23E9,U+23F3,U+23F8-23F9,U+25A0,U+25B6,U+25BA,U+2699,U+26A0,U+2705,U+2714,U+274C,U+1F310,U+1F389,U+1F3AF,U+1F4C1,U+1F4C2,U+1F4DC" \
    --layout-features='' --no-hinting --desubroutinize --name-IDs='*' \
    --output-file=ui/resources/fonts/velmoro-symbols.ttf
