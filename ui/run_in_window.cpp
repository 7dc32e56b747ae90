#include "batch/run_plan.h"
#include "interface_texts/texts.h"
#include "session/guarded_run.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "ui/palette.h"
#include "ui/run_engines.h"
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
const QString TITLE_WARNING = QStringLiteral("Warning");

// The observer with what the language models read and wrote said before the run's ending.
batch::RunObserver with_usage(batch::RunObserver observer,
                              const std::vector<std::function<std::string()>>& usage)
{
    const auto say_usage = [log = observer.log_cb, usage] {
        for (const auto& line : usage) {
            if (const std::string said = line(); !said.empty())
                log(said);
        }
    };
    for (auto* ending : {&observer.on_success, &observer.on_stopped})
        if (*ending)
            *ending = [say_usage, then = *ending] {
                say_usage();
                then();
            };
    observer.on_failure = [say_usage, then = observer.on_failure](const std::string& e) {
        say_usage();
        then(e);
    };
    return observer;
}

} // namespace

std::optional<SRTTranslatorApp::PreparedRun> SRTTranslatorApp::prepare_run()
{
    const interface_texts::UiTexts& t = interface_texts::texts_for(utf8(current_lang));
    batch::RunRequest request{
        .folder = utf8(entry_input->text()),
        .target = utf8(target_lang_var),
        .options = {.num4 = opt_num4, .num3 = opt_num3, .num2 = opt_num2, .clean = opt_clean},
        .source_encoding = opt_guess_encoding ? "auto" : "",
        .interface_language = utf8(current_lang),
        .wait_on_block = on_block_var == QStringLiteral("wait"),
        .bilingual = opt_bilingual ? batch::Bilingual::TranslationFirst : batch::Bilingual::Off,
        .name_style = opt_language_names ? batch::NameStyle::Language : batch::NameStyle::Suffix,
        .output_dir = utf8(output_dir_var.trimmed()),
        .source_language = source_lang_var.isEmpty() ? "auto" : utf8(source_lang_var),
        .keep_lines = opt_keep_lines,
    };
    for (const QString& label : extra_targets_var)
        if (label != target_lang_var)
            request.extra_targets.push_back(utf8(label));
    const batch::CheckedRequest checked = batch::check_request(request, context_.catalogue);
    if (checked.problem != batch::RequestProblem::None) {
        context_.hooks.show_error(this, TITLE_ERROR,
                                  qs(checked.problem == batch::RequestProblem::NotAFolder
                                         ? t.err_not_a_folder
                                         : t.err_invalid_input));
        return std::nullopt;
    }
    if (!context_.client_available) {
        context_.hooks.show_error(this, TITLE_ERROR, qs(t.err_no_translator));
        return std::nullopt;
    }
    // The engines as the fields name them; keys not typed are found, and everything is
    // checked, on the worker before the tree is walked.
    session::RunChoices choices;
    if (const auto problem = run_choices(choices)) {
        context_.hooks.show_error(this, TITLE_ERROR, *problem);
        return std::nullopt;
    }
    return PreparedRun{std::move(request), checked, std::move(choices)};
}

void SRTTranslatorApp::start_processing()
{
    const interface_texts::UiTexts& t = interface_texts::texts_for(utf8(current_lang));
    auto prepared = prepare_run();
    if (!prepared)
        return;
    const batch::RunRequest& request = prepared->request;
    const batch::CheckedRequest& checked = prepared->checked;
    const session::RunChoices& choices = prepared->choices;

    // Busy: the button turns into Stop, on the busy colour.
    running_ = true;
    context_.run_services.translation.control->reset();
    // Never the choice already made.
    context_.run_services.not_utf8_hint =
        opt_guess_encoding ? "" : "or tick 'Read files that are not UTF-8'";
    set_start_background(QString::fromLatin1(Palette::BTN_BG));
    btn_start->setText(button_text(t.btn_stop));
    progress_bar->setValue(0);
    lbl_progress->setText(QStringLiteral("0%"));
    last_progress_ = {0, 0};
    log_box->clear();
    log_dropped_ = 0;
    for (const auto& line : checked.header_lines)
        log(qs(line));
    last_tally_ = {};
    last_report_ = {};

    // The tree is walked, the memory opened and the files read on the worker: a large tree or
    // memory must not hold up the window.
    launch_run([request, checked, catalogue = context_.catalogue, observer = make_observer(),
                services = context_.run_services, setup = setup_services(context_.engines), choices,
                language = utf8(current_lang)]() mutable {
        const session::RunSetup run = session::set_up_run(choices, setup, checked, services);
        if (!run.ok()) {
            observer.on_failure(setup_error_message(run.error, language));
            observer.on_finished();
            return;
        }
        if (!run.header_line.empty())
            observer.log_cb(run.header_line);
        session::run_request(request, catalogue, with_usage(observer, run.usage_lines),
                             run.services, run.memory);
    });
}

std::optional<QString> SRTTranslatorApp::run_choices(session::RunChoices& out)
{
    const interface_texts::UiTexts& t = interface_texts::texts_for(utf8(current_lang));
    out = {};
    out.memory_file = context_.memory_file;
    const auto id = engine_id();
    out.engine = choice_for(id);
    if (id == translation_client::EngineId::LibreTranslate && out.engine.url.empty())
        return qs(t.url_placeholder);
    if (translation_client::is_chat_engine(id) && out.engine.model.empty())
        return qs(t.model_missing).replace(QStringLiteral("{engine}"), engine_text(id, t));
    if (const auto other = translation_client::engine_by_name(utf8(on_block_var)))
        out.fallback = choice_for(*other);
    out.glossary_file = utf8(glossary_var);
    return std::nullopt;
}

void SRTTranslatorApp::stop_processing()
{
    if (!running_ || !btn_start->isEnabled())
        return;
    context_.run_services.translation.control->request_stop();
    btn_start->setEnabled(false);
    btn_start->setText(button_text(interface_texts::texts_for(utf8(current_lang)).btn_stopping));
}

void SRTTranslatorApp::log(const QString& message)
{
    log_box->appendPlainText(message);
    trim_log();
    log_box->verticalScrollBar()->setValue(log_box->verticalScrollBar()->maximum());
}

void SRTTranslatorApp::update_progress(long long current, long long total)
{
    last_progress_ = {current, total};
    if (total <= 0) {
        progress_bar->setValue(0);
        lbl_progress->setText(QStringLiteral("0%"));
        return;
    }
    const int pct = batch::progress_percent(current, total);
    progress_bar->setValue(pct);
    lbl_progress->setText(QStringLiteral("%1% (%2/%3)").arg(pct).arg(current).arg(total));
}

void SRTTranslatorApp::show_success()
{
    finish_report();
    const auto& t = interface_texts::texts_for(utf8(current_lang));
    const std::string summary = batch::tally_summary(last_tally_, utf8(current_lang));
    if (last_tally_.incomplete()) {
        // Not the success box: a file left untranslated is not a success.
        const auto& warn =
            context_.hooks.show_warning ? context_.hooks.show_warning : context_.hooks.show_info;
        warn(this, TITLE_WARNING, qs(t.warn_incomplete) + QLatin1Char('\n') + qs(summary));
        return;
    }
    context_.hooks.show_info(this, TITLE_OK,
                             summary.empty() ? qs(t.success_msg)
                                             : qs(t.success_msg) + QLatin1Char('\n') + qs(summary));
}

void SRTTranslatorApp::reset_button()
{
    running_ = false;
    btn_start->setEnabled(true);
    set_start_background(QString::fromLatin1(Palette::ACCENT_GREEN));
    btn_start->setText(button_text(interface_texts::texts_for(utf8(current_lang)).btn_start));
}

batch::RunObserver SRTTranslatorApp::make_observer()
{
    // Every call crosses to the UI thread in order; the application object outlives the window,
    // and a window already gone drops the call.
    const QPointer<SRTTranslatorApp> self(this);
    const auto post = [self](std::function<void(SRTTranslatorApp&)> task) {
        post_to(self, std::move(task));
    };
    return {
        [post](const std::string& message) {
            post([m = qs(message)](SRTTranslatorApp& app) { app.log(m); });
        },
        [post](long long current, long long total) {
            post([=](SRTTranslatorApp& app) { app.update_progress(current, total); });
        },
        [post](const std::string& root) {
            post([r = qs(text::printable(root))](SRTTranslatorApp& app) {
                QString text = QStringLiteral("No SRT files found in: ") + r;
                if (app.last_tally_.earlier_outputs > 0)
                    text += QLatin1Char('\n') +
                            qs(batch::tally_summary(app.last_tally_, utf8(app.current_lang)));
                app.context_.hooks.show_info(&app, TITLE_INFO, text);
            });
        },
        [post] { post([](SRTTranslatorApp& app) { app.show_success(); }); },
        [post](const std::string& error) {
            post([e = qs(error)](SRTTranslatorApp& app) {
                const auto& t = interface_texts::texts_for(utf8(app.current_lang));
                app.log(QStringLiteral("\n[") + qs(t.err_msg) + QStringLiteral("]: ") + e);
                app.context_.hooks.show_error(&app, TITLE_ERROR,
                                              qs(t.err_msg) + QLatin1Char(' ') + e);
            });
        },
        [post] { post([](SRTTranslatorApp& app) { app.reset_button(); }); },
        [post](const batch::RunTally& tally) {
            post([tally](SRTTranslatorApp& app) { app.last_tally_ = tally; });
        },
        [post](long long found, bool walk_done) {
            post([found, walk_done](SRTTranslatorApp& app) {
                const auto& t = interface_texts::texts_for(utf8(app.current_lang));
                app.lbl_progress->setText(walk_done
                                              ? QStringLiteral("0%")
                                              : qs(interface_texts::fill(t.lbl_planning, found)));
            });
        },
        [post] {
            post([](SRTTranslatorApp& app) {
                const auto& t = interface_texts::texts_for(utf8(app.current_lang));
                app.context_.hooks.show_info(&app, TITLE_INFO, qs(t.stopped_msg));
            });
        },
        [post](const batch::WaitState& state) {
            post([state](SRTTranslatorApp& app) {
                if (state.left.count() > 0) {
                    app.lbl_progress->setText(qs(batch::wait_text(state, utf8(app.current_lang))));
                } else {
                    // The wait is over: the label shows the progress again.
                    app.update_progress(app.last_progress_.first, app.last_progress_.second);
                }
            });
        },
        [post](const quality::FileReport& checked) {
            post([checked](SRTTranslatorApp& app) { app.last_report_.add(checked); });
        },
    };
}

} // namespace ui
