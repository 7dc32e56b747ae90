#pragma once

#include <QStringList>

class QWidget;

namespace ui {

// What the window's look needs from the platform it runs on; one source file per platform.

// The preferred families for the interface text and for the log, best first, before the
// Chinese fallback is added.
[[nodiscard]] QStringList preferred_interface_families();
[[nodiscard]] QStringList preferred_log_families();
// Chinese fonts the platform is known to ship, best first.
[[nodiscard]] QStringList preferred_chinese_families();
// Whether the platform's font matching honours a font's style hint (a monospaced face for a
// missing monospaced family); where it does not, the window picks an installed one itself.
[[nodiscard]] bool platform_matches_style_hints();
// Whether the platform's own font matching already finds Chinese glyphs for any family.
[[nodiscard]] bool platform_falls_back_for_chinese();
// Whether the window's symbols and pictographs come from the font it carries rather than the
// system's fallback. On Windows they do: where no font with them is installed (a bare wine
// prefix), Qt's fallback picked fonts whose metrics broke the layout or crashed the program.
[[nodiscard]] bool platform_carries_symbols();

// Asks for a dark title bar on a top-level window, where the platform draws one.
void use_dark_frame(QWidget* window);

} // namespace ui
