#include "ui/platform_look.h"

namespace ui {

// fontconfig substitutes a family it lacks and finds Chinese glyphs on its own.
QStringList preferred_interface_families()
{
    return {QStringLiteral("Segoe UI")};
}

QStringList preferred_log_families()
{
    return {QStringLiteral("Consolas")};
}

QStringList preferred_chinese_families()
{
    return {};
}

bool platform_matches_style_hints()
{
    return true;
}

bool platform_carries_symbols()
{
    return false; // fontconfig finds colour emoji
}

bool platform_falls_back_for_chinese()
{
    return true;
}

void use_dark_frame(QWidget*)
{
    // The window manager draws the frame.
}

} // namespace ui
