#include "ui/app_style.h"

#include "ui/fonts.h"
#include "ui/palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace ui {

void apply_app_style()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    using P = Palette;
    const auto c = [](const char* colour) { return QColor(QString::fromLatin1(colour)); };
    QPalette p;
    p.setColor(QPalette::Window, c(P::BG_MAIN));
    p.setColor(QPalette::WindowText, c(P::FG_TEXT));
    p.setColor(QPalette::Base, c(P::BG_INPUT));
    p.setColor(QPalette::AlternateBase, c(P::BG_CARD));
    p.setColor(QPalette::Text, c(P::FG_TEXT));
    p.setColor(QPalette::Button, c(P::BTN_BG));
    p.setColor(QPalette::ButtonText, c(P::FG_TEXT));
    p.setColor(QPalette::BrightText, c(P::COMBO_TEXT));
    p.setColor(QPalette::Highlight, c(P::BTN_HOVER));
    p.setColor(QPalette::HighlightedText, c(P::COMBO_TEXT));
    p.setColor(QPalette::ToolTipBase, c(P::BG_CARD));
    p.setColor(QPalette::ToolTipText, c(P::FG_TEXT));
    p.setColor(QPalette::PlaceholderText, c(P::FG_DIM));
    p.setColor(QPalette::Link, c(P::ACCENT_CYAN));
    p.setColor(QPalette::Light, c(P::BTN_HOVER));
    p.setColor(QPalette::Midlight, c(P::BTN_BG));
    p.setColor(QPalette::Mid, c(P::BG_CARD));
    p.setColor(QPalette::Dark, c(P::BG_INPUT));
    p.setColor(QPalette::Shadow, c(P::START_TEXT));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(P::FG_DIM));
    QApplication::setPalette(p);
    QApplication::setFont(interface_font(9, false));
}

} // namespace ui
