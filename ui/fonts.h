#pragma once

#include <QFont>

namespace ui {

// The window's fonts: Segoe UI (Consolas in the log) where the platform has it, with a Chinese
// font behind it wherever the platform would not find Chinese glyphs by itself.
[[nodiscard]] QFont interface_font(int points, bool bold);
[[nodiscard]] QFont log_font(int points);
// The families these resolve to on this machine, and whether the log's is monospaced, one per
// line: what a release check reads to see the window's choice.
[[nodiscard]] QString describe_fonts();
// Whether the font's glyphs are all one width, judged by 'i', 'W' and '0': some monospaced
// faces (Noto Sans Mono) do not say they are fixed pitch.
[[nodiscard]] bool is_monospaced(const QFont& font);

} // namespace ui
