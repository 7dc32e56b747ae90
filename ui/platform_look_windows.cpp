#include "ui/platform_look.h"

#include <QWidget>
#include <dwmapi.h>
#include <windows.h>

namespace ui {

// Tahoma stands in where Segoe UI is missing (wine ships Tahoma); without it a missing first
// family would leave Latin text to the Chinese font.
QStringList preferred_interface_families()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma")};
}

QStringList preferred_log_families()
{
    // Monospaced faces a system may have when Consolas is missing, before any serif fallback.
    return {QStringLiteral("Consolas"), QStringLiteral("Courier New"),
            QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
            QStringLiteral("Liberation Mono")};
}

QStringList preferred_chinese_families()
{
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("SimSun")};
}

// GDI's matching for a missing family takes no account of the monospaced hint.
bool platform_matches_style_hints()
{
    return false;
}

bool platform_carries_symbols()
{
    return true;
}

// Qt's Windows font matching consults only its own short list of Chinese fonts and the
// registry's font links, which wine and stripped-down systems may lack.
bool platform_falls_back_for_chinese()
{
    return false;
}

void use_dark_frame(QWidget* window)
{
    // DWMWA_USE_IMMERSIVE_DARK_MODE: 20 since Windows 10 20H1, 19 before it. Where neither is
    // known (older systems, wine) the frame simply stays light.
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    const BOOL dark = TRUE;
    if (FAILED(DwmSetWindowAttribute(hwnd, 20, &dark, sizeof dark)))
        DwmSetWindowAttribute(hwnd, 19, &dark, sizeof dark);
}

} // namespace ui
