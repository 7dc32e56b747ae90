#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QPushButton;

namespace ui {

// Swaps a button's background as the pointer enters and leaves, unless it is disabled.
class HoverEffect final : public QObject
{
    Q_OBJECT
public:
    HoverEffect(QPushButton* button, std::function<void(const QString&)> set_background,
                QString normal, QString hover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button_;
    std::function<void(const QString&)> set_background_;
    QString normal_;
    QString hover_;
};

} // namespace ui
