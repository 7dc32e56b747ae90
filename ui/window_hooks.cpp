#include "ui/window_hooks.h"

#include "ui/fonts.h"
#include "ui/platform_look.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    use_dark_frame(&box);
    box.exec();
}

// The text in the log's fixed-width face, wide enough for its longest line, with a Close button.
void show_table_dialog(QWidget* parent, const QString& title, const QString& text)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* column = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(&dialog);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(log_font(9));
    view->setPlainText(text);
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    view->setMinimumSize(
        std::min(widest + 40, 1000),
        std::min(metrics.lineSpacing() * (static_cast<int>(text.count(QLatin1Char('\n'))) + 3),
                 600));
    column->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    use_dark_frame(&dialog);
    dialog.exec();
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
        show_table_dialog,
        [](const std::filesystem::path& page) {
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdU16String(page.generic_u16string())));
        },
    };
}

} // namespace ui
