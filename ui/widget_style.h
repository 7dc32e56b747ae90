#pragma once

#include "ui/fonts.h"
#include "ui/palette.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

// The window's widget styles, shared by the files that build its parts.
namespace ui {

inline QString c(const char* colour)
{
    return QString::fromLatin1(colour);
}

// A disabled button is dim text on the plain button colour, whatever its own colour: dim text on
// the green of Start could not be read.
inline QString button_style(const QString& background, const QString& text,
                            const QString& pressed_bg, const QString& pressed_text, int padding_v,
                            int padding_h)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %5px "
                          "%6px; }"
                          "QPushButton:pressed { background: %3; color: %4; }"
                          "QPushButton:disabled { background: %8; color: %7; }")
        .arg(background, text, pressed_bg, pressed_text, QString::number(padding_v),
             QString::number(padding_h), c(Palette::FG_DIM), c(Palette::BTN_BG));
}

// A small button of the input card: cyan on the button colour, `padding_h` px each side.
inline QPushButton* card_button(QWidget* parent, const char* name, int padding_h)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(interface_font(9, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(button_style(c(Palette::BTN_BG), c(Palette::ACCENT_CYAN),
                                       c(Palette::BTN_HOVER), c(Palette::ACCENT_CYAN), 4,
                                       padding_h));
    return button;
}

inline QLabel* make_label(QWidget* parent, const char* name, const QFont& font, const char* fg)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c(fg)));
    return label;
}

} // namespace ui
