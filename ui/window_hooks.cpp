#include "ui/window_hooks.h"

#include <QFileDialog>
#include <QMessageBox>
#include <thread>

namespace ui {

WindowHooks default_hooks()
{
    return {
        [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox::information(parent, title, text);
        },
        [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox::critical(parent, title, text);
        },
        [](QWidget* parent, const QString& title) {
            return QFileDialog::getExistingDirectory(parent, title, QString());
        },
        [](std::function<void()> job) { std::thread(std::move(job)).detach(); },
    };
}

} // namespace ui
