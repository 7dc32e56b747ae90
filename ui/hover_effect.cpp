#include "ui/hover_effect.h"

#include <QEvent>
#include <QPushButton>

namespace ui {

HoverEffect::HoverEffect(QPushButton* button, std::function<void(const QString&)> set_background,
                         QString normal, QString hover)
    : QObject(button), button_(button), set_background_(std::move(set_background)),
      normal_(std::move(normal)), hover_(std::move(hover))
{
    button_->installEventFilter(this);
}

bool HoverEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_ && button_->isEnabled()) {
        if (event->type() == QEvent::Enter)
            set_background_(hover_);
        else if (event->type() == QEvent::Leave)
            set_background_(normal_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
