#include "ui/window_hooks.h"

#include "ui/platform_look.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {
namespace {

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    use_dark_frame(&box);
    box.exec();
}

} // namespace

WindowHooks default_hooks()
{
    return {
        [](QWidget* parent, const QString& title, const QString& text) {
            show_box(parent, QMessageBox::Information, title, text);
        },
        [](QWidget* parent, const QString& title, const QString& text) {
            show_box(parent, QMessageBox::Critical, title, text);
        },
        [](QWidget* parent, const QString& title, const QString& text) {
            show_box(parent, QMessageBox::Warning, title, text);
        },
        [](QWidget* parent, const QString& title) {
            // Qt answers with "/" separators; the field shows the platform's own.
            return QDir::toNativeSeparators(
                QFileDialog::getExistingDirectory(parent, title, QString()));
        },
        [](QWidget* parent, const QString& title) {
            return QDir::toNativeSeparators(QFileDialog::getOpenFileName(parent, title));
        },
    };
}

} // namespace ui
