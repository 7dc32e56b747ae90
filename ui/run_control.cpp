#include "engine/run_plan.h"
#include "interface_texts/texts.h"
#include "text/unicode.h"
#include "ui/palette.h"
#include "ui/srt_translator_app.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace ui {

namespace {

const QString TITLE_ERROR = QStringLiteral("Error");
const QString TITLE_INFO = QStringLiteral("Info");
const QString TITLE_OK = QStringLiteral("OK");

} // namespace

void SRTTranslatorApp::start_processing()
{
    const interface_texts::UiTexts& t = interface_texts::texts_for(utf8(current_lang));
    const engine::RunRequest request{
        .folder = utf8(entry_input->text()),
        .target = utf8(target_lang_var),
        .options = {.num4 = opt_num4, .num3 = opt_num3, .num2 = opt_num2, .clean = opt_clean},
        .interface_language = utf8(current_lang),
    };
    const engine::CheckedRequest checked = engine::check_request(request, context_.catalogue);
    if (checked.problem != engine::RequestProblem::None) {
        context_.hooks.show_error(this, TITLE_ERROR,
                                  qs(checked.problem == engine::RequestProblem::NotAFolder
                                         ? t.err_not_a_folder
                                         : t.err_invalid_input));
        return;
    }
    if (!context_.client_available) {
        context_.hooks.show_error(this, TITLE_ERROR, qs(t.err_no_translator));
        return;
    }

    btn_start->setEnabled(false);
    set_start_background(QString::fromLatin1(Palette::BTN_BG));
    btn_start->setText(button_text(t.btn_start_running));
    progress_bar->setValue(0);
    lbl_progress->setText(QStringLiteral("0%"));
    log_box->clear();
    for (const auto& line : checked.header_lines)
        log(qs(line));
    if (context_.memory) {
        context_.memory->hits = 0;
        context_.memory->lookups = 0;
        if (!context_.memory_warning.empty())
            log(qs(std::exchange(context_.memory_warning, {})));
    }

    // The files are read on the worker: a large tree must not hold up the window.
    context_.hooks.launch_run(
        [checked, observer = make_observer(), services = context_.run_services] {
            engine::run_task(engine::plan_run(checked), observer, services);
        });
}

void SRTTranslatorApp::log(const QString& message)
{
    log_box->appendPlainText(message);
    log_box->verticalScrollBar()->setValue(log_box->verticalScrollBar()->maximum());
}

void SRTTranslatorApp::update_progress(long long current, long long total)
{
    if (total <= 0) {
        progress_bar->setValue(0);
        lbl_progress->setText(QStringLiteral("0%"));
        return;
    }
    const int pct = engine::progress_percent(current, total);
    progress_bar->setValue(pct);
    lbl_progress->setText(QStringLiteral("%1% (%2/%3)").arg(pct).arg(current).arg(total));
}

void SRTTranslatorApp::log_memory_total()
{
    if (!context_.memory)
        return;
    if (const std::string warning = context_.memory->take_warning(); !warning.empty())
        log(qs(warning));
    if (context_.memory->working())
        log(qs("Translation memory: " + std::to_string(context_.memory->hits.load()) + " of " +
               std::to_string(context_.memory->lookups.load()) +
               " distinct texts came from memory."));
}

void SRTTranslatorApp::reset_button()
{
    btn_start->setEnabled(true);
    set_start_background(QString::fromLatin1(Palette::ACCENT_GREEN));
    btn_start->setText(button_text(interface_texts::texts_for(utf8(current_lang)).btn_start));
}

engine::RunObserver SRTTranslatorApp::make_observer()
{
    // Every call crosses to the UI thread in order; the application object outlives the window,
    // and a window already gone drops the call.
    const QPointer<SRTTranslatorApp> self(this);
    const auto post = [self](std::function<void(SRTTranslatorApp&)> task) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, task = std::move(task)] {
                if (self)
                    task(*self);
            },
            Qt::QueuedConnection);
    };
    return {
        [post](const std::string& message) {
            post([m = qs(message)](SRTTranslatorApp& app) { app.log(m); });
        },
        [post](long long current, long long total) {
            post([=](SRTTranslatorApp& app) { app.update_progress(current, total); });
        },
        [post](const std::string& root) {
            post([r = qs(root)](SRTTranslatorApp& app) {
                app.context_.hooks.show_info(&app, TITLE_INFO,
                                             QStringLiteral("No SRT files found in: ") + r);
            });
        },
        [post] {
            post([](SRTTranslatorApp& app) {
                const auto& t = interface_texts::texts_for(utf8(app.current_lang));
                app.log_memory_total();
                app.context_.hooks.show_info(&app, TITLE_OK, qs(t.success_msg));
            });
        },
        [post](const std::string& error) {
            post([e = qs(error)](SRTTranslatorApp& app) {
                const auto& t = interface_texts::texts_for(utf8(app.current_lang));
                app.log(QStringLiteral("\n[") + qs(t.err_msg) + QStringLiteral("]: ") + e);
                app.log_memory_total();
                app.context_.hooks.show_error(&app, TITLE_ERROR,
                                              qs(t.err_msg) + QLatin1Char(' ') + e);
            });
        },
        [post] { post([](SRTTranslatorApp& app) { app.reset_button(); }); },
    };
}

} // namespace ui
