#include "ui/srt_translator_app.h"

#include "interface_texts/texts.h"
#include "translation_client/http/requests.h"
#include "ui/fonts.h"
#include "ui/hover_effect.h"
#include "ui/palette.h"
#include "ui/resource_path.h"
#include "ui/widget_style.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Resources of a static library are registered by hand, at global scope.
static void register_resources()
{
    Q_INIT_RESOURCE(ui);
}

namespace ui {
namespace {

using P = Palette;

} // namespace

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString button_text(std::string_view s)
{
    return qs(s).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

SRTTranslatorApp::SRTTranslatorApp(AppContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context))
{
    register_resources();
    saved_cfg = settings::load_config(context_.config.file);
    const settings::Choices saved = settings::read_choices(saved_cfg);

    setWindowTitle(QStringLiteral("Velmoro Batch SRT Translator"));
    // Taller than the first window's 660: the engine row and the sixth box need the room, and
    // squeezed, the options card's boxes ran into each other.
    resize(820, 760);
    setMinimumSize(720, 520);
    const QString icon = resource_path(QStringLiteral("icon/icon.ico"));
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(QStringLiteral("QMainWindow { background: %1; }").arg(c(P::BG_MAIN)));

    current_lang = qs(saved.language);
    if (!interface_texts::is_interface_language(saved.language))
        current_lang = qs(interface_texts::DEFAULT_LANGUAGE);
    target_lang_var = qs(saved.target_lang);
    if (target_lang_var.isEmpty() ||
        !batch::contains_label(context_.catalogue, saved.target_lang)) {
        if (auto label = batch::default_target_label(context_.catalogue))
            target_lang_var = qs(*label);
    }
    opt_num4 = saved.options.num4;
    opt_num3 = saved.options.num3;
    opt_num2 = saved.options.num2;
    opt_clean = saved.options.clean;
    if (saved.wait_on_block)
        on_block_var = QStringLiteral("wait");
    else if (translation_client::engine_by_name(saved.on_block_engine))
        on_block_var = qs(saved.on_block_engine);
    opt_bilingual = saved.bilingual;
    opt_guess_encoding = saved.guess_encoding;
    opt_keep_lines = saved.keep_lines;
    opt_language_names = saved.language_names;
    source_lang_var = qs(saved.source_language);
    output_dir_var = qs(saved.output_dir);
    for (const auto& label : saved.extra_targets)
        if (batch::contains_label(context_.catalogue, label))
            extra_targets_var.push_back(qs(label));
    if (translation_client::engine_by_name(saved.engine))
        engine_var = qs(saved.engine);
    libretranslate_url_var = qs(saved.libretranslate_url);
    openai_url_var = qs(saved.openai_url);
    openai_model_var = qs(saved.openai_model);
    ollama_url_var = qs(saved.ollama_url);
    ollama_model_var = qs(saved.ollama_model);
    glossary_var = qs(saved.glossary);
    parallel_ = saved.parallel;

    setup_styles();
    build_ui();
    entry_input->setText(qs(saved.input_folder));
    apply_language();
}

void SRTTranslatorApp::setup_styles()
{
    // The themed widgets: Fusion draws them, these rules colour them.
    const QString sheet =
        QStringLiteral(
            "QProgressBar { background: %1; border: 1px solid %2; }"
            "QProgressBar::chunk { background: %3; border: 1px solid %3; }"
            "QCheckBox { background: %4; color: %5; spacing: 8px; outline: none; }"
            "QCheckBox:hover { background: %4; color: %6; }"
            "QCheckBox:focus { outline: none; border: none; }"
            "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #6c7086; "
            "background: %1; }"
            "QCheckBox::indicator:hover { border: 1px solid %6; }"
            "QCheckBox::indicator:checked { background: %3; border: 1px solid %3; "
            "image: url(:/ui/check.png); }"
            "QComboBox { background: %7; color: %8; border: 1px solid %9; padding: 3px 8px; }"
            "QComboBox:editable { background: %7; }"
            "QComboBox::drop-down { background: %7; border-left: 1px solid %9; width: 20px; }"
            "QComboBox::down-arrow { image: url(:/ui/arrow-down.png); width: 10px; height: 6px; }")
            .arg(c(P::BG_INPUT), c(P::BG_MAIN), c(P::ACCENT_GREEN), c(P::BG_OPT_CARD),
                 c(P::FG_TEXT), c(P::ACCENT_CYAN), c(P::COMBO_BG), c(P::COMBO_TEXT),
                 c(P::COMBO_EDGE));
    setStyleSheet(styleSheet() + sheet);
}

void SRTTranslatorApp::add_hover_effect(QPushButton* button, const QString& normal,
                                        const QString& hover)
{
    if (button == btn_start) {
        // While a run goes, the button is Stop on the busy colour: no green under the pointer.
        new HoverEffect(
            button,
            [this](const QString& bg) {
                if (!running_)
                    set_start_background(bg);
            },
            normal, hover);
        return;
    }
    new HoverEffect(
        button,
        [button](const QString& bg) {
            button->setStyleSheet(
                button_style(bg, c(P::ACCENT_CYAN), c(P::BTN_HOVER), c(P::ACCENT_CYAN), 4, 12));
        },
        normal, hover);
}

void SRTTranslatorApp::set_start_background(const QString& background)
{
    // Busy, the button is Stop on the plain button colour, where only light text reads.
    if (running_) {
        btn_start->setStyleSheet(
            button_style(background, c(P::FG_TEXT), c(P::BTN_HOVER), c(P::FG_TEXT), 10, 12));
        return;
    }
    btn_start->setStyleSheet(button_style(background, c(P::START_TEXT), c(P::ACCENT_GREEN_HOVER),
                                          c(P::START_TEXT), 10, 12));
}

void SRTTranslatorApp::apply_language()
{
    const std::string lang = utf8(current_lang);
    const interface_texts::UiTexts& t = interface_texts::texts_for(lang);
    setWindowTitle(qs(t.title));
    lbl_header->setText(qs(t.header));
    lbl_lang->setText(qs(t.lang_label));
    lbl_input->setText(qs(t.lbl_input));
    btn_browse_in->setText(button_text(t.btn_browse_in));
    lbl_target_lang->setText(qs(t.lbl_target_lang));
    lbl_options_title->setText(qs(t.lbl_options_title));
    cb1->setText(button_text(t.opt_num4));
    cb2->setText(button_text(t.opt_num3));
    cb3->setText(button_text(t.opt_num2));
    cb4->setText(button_text(t.opt_clean));
    cb5->setText(button_text(t.opt_bilingual));
    cb6->setText(button_text(t.opt_guess_encoding));
    apply_file_choice_texts(t);
    btn_estimate->setText(button_text(t.btn_estimate));
    btn_open_report->setText(button_text(t.btn_open_report));
    apply_engine_texts();
    lbl_log->setText(qs(t.lbl_log));
    apply_on_block_texts();
    btn_start->setText(button_text(!running_                ? t.btn_start
                                   : btn_start->isEnabled() ? t.btn_stop
                                                            : t.btn_stopping));
}

void SRTTranslatorApp::browse_input()
{
    const auto& t = interface_texts::texts_for(utf8(current_lang));
    const QString folder = context_.hooks.choose_folder(this, qs(t.browse_in_title));
    if (!folder.isEmpty())
        entry_input->setText(folder);
}

void SRTTranslatorApp::closeEvent(QCloseEvent* event)
{
    on_close();
    finish_threads();
    event->accept();
}

void SRTTranslatorApp::on_close()
{
    // A server's user and password go to the credential store; config.json keeps the address
    // without them.
    std::vector<std::pair<translation_client::EngineId, std::string>> logins;
    const auto kept_url = [&](translation_client::EngineId id) {
        std::string url = utf8(*url_var(id));
        std::string shown = translation_client::without_userinfo(url);
        if (shown != url)
            logins.emplace_back(id, std::move(url));
        return shown;
    };
    settings::Choices kept{
        utf8(current_lang),
        utf8(target_lang_var),
        {.num4 = opt_num4, .num3 = opt_num3, .num2 = opt_num2, .clean = opt_clean},
        on_block_var == QStringLiteral("wait"),
        opt_bilingual,
        opt_guess_encoding,
        utf8(engine_var),
        kept_url(translation_client::EngineId::LibreTranslate)};
    kept.openai_url = kept_url(translation_client::EngineId::OpenAI);
    kept.openai_model = utf8(openai_model_var);
    kept.ollama_url = kept_url(translation_client::EngineId::Ollama);
    kept.ollama_model = utf8(ollama_model_var);
    kept.glossary = utf8(glossary_var);
    kept.parallel = parallel_;
    kept.input_folder = utf8(entry_input->text().trimmed());
    kept.keep_lines = opt_keep_lines;
    kept.language_names = opt_language_names;
    kept.source_language = utf8(source_lang_var);
    kept.output_dir = utf8(output_dir_var.trimmed());
    for (const auto& label : extra_targets_var)
        kept.extra_targets.push_back(utf8(label));
    if (translation_client::engine_by_name(utf8(on_block_var)))
        kept.on_block_engine = utf8(on_block_var);
    settings::save_config(context_.config, kept);
    if (!logins.empty() && context_.engines.keep_server_login) {
        // Waited for with the window's other jobs as it closes.
        run_in_background([logins, keep = context_.engines.keep_server_login] {
            for (const auto& [id, url] : logins) {
                try {
                    keep(id, url);
                } catch (const std::exception&) {
                    // No store: the user and password are not kept; nothing else is lost.
                }
            }
        });
    }
}

} // namespace ui
