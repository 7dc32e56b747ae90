#include "ui/srt_translator_app.h"

#include "interface_texts/texts.h"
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
        !engine::contains_label(context_.catalogue, saved.target_lang)) {
        if (auto label = engine::default_target_label(context_.catalogue))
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
    btn_start->setStyleSheet(button_style(background, c(P::START_TEXT), c(P::ACCENT_GREEN_HOVER),
                                          c(P::START_TEXT), 10, 12));
}

void SRTTranslatorApp::build_ui()
{
    auto* main_area = new QWidget(this);
    main_area->setObjectName(QStringLiteral("main_area"));
    main_area->setStyleSheet(
        QStringLiteral("QWidget#main_area { background: %1; }").arg(c(P::BG_MAIN)));
    setCentralWidget(main_area);
    auto* column = new QVBoxLayout(main_area);
    column->setContentsMargins(22, 16, 22, 16);
    column->setSpacing(0);

    // Header row: title on the left, interface language on the right.
    auto* header = new QHBoxLayout;
    lbl_header = make_label(main_area, "lbl_header", interface_font(16, true), P::ACCENT_BLUE);
    header->addWidget(lbl_header);
    header->addStretch(1);
    auto* lang_box = new QFrame(main_area);
    lang_box->setObjectName(QStringLiteral("lang_box"));
    lang_box->setStyleSheet(QStringLiteral("QFrame#lang_box { background: %1; border: 1px outset "
                                           "#4a4f73; }")
                                .arg(c(P::LANG_BOX_BG)));
    auto* lang_row = new QHBoxLayout(lang_box);
    lang_row->setContentsMargins(8, 4, 8, 4);
    lang_row->setSpacing(6);
    lbl_lang = make_label(lang_box, "lbl_lang", interface_font(10, true), P::LANG_LABEL_FG);
    cb_lang = new QComboBox(lang_box);
    cb_lang->setObjectName(QStringLiteral("cb_lang"));
    cb_lang->setFont(interface_font(10, true));
    for (const auto& [name, texts] : interface_texts::LANGUAGES)
        cb_lang->addItem(qs(name));
    cb_lang->setMinimumContentsLength(10);
    cb_lang->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb_lang->setCurrentText(current_lang);
    lang_row->addWidget(lbl_lang);
    lang_row->addWidget(cb_lang);
    header->addWidget(lang_box);
    column->addLayout(header);
    column->addSpacing(14);

    // Input card.
    auto* card = new QFrame(main_area);
    card->setObjectName(QStringLiteral("input_card"));
    card->setStyleSheet(QStringLiteral("QFrame#input_card { background: %1; border: 1px groove "
                                       "#3a3a52; }")
                            .arg(c(P::BG_CARD)));
    auto* card_column = new QVBoxLayout(card);
    card_column->setContentsMargins(16, 16, 16, 16);
    card_column->setSpacing(0);

    lbl_input = make_label(card, "lbl_input", interface_font(10, true), P::FG_TEXT);
    card_column->addWidget(lbl_input);
    card_column->addSpacing(5);

    auto* input_row = new QHBoxLayout;
    input_row->setSpacing(12);
    entry_input = new QLineEdit(card);
    entry_input->setObjectName(QStringLiteral("entry_input"));
    entry_input->setFont(interface_font(10, false));
    entry_input->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                       "padding: 6px 6px; selection-background-color: %3; }")
            .arg(c(P::BG_INPUT), c(P::FG_TEXT), c(P::BTN_HOVER)));
    btn_browse_in = new QPushButton(card);
    btn_browse_in->setObjectName(QStringLiteral("btn_browse_in"));
    btn_browse_in->setFont(interface_font(9, true));
    btn_browse_in->setCursor(Qt::PointingHandCursor);
    btn_browse_in->setStyleSheet(
        button_style(c(P::BTN_BG), c(P::ACCENT_CYAN), c(P::BTN_HOVER), c(P::ACCENT_CYAN), 4, 12));
    add_hover_effect(btn_browse_in, c(P::BTN_BG), c(P::BTN_HOVER));
    input_row->addWidget(entry_input, 1);
    input_row->addWidget(btn_browse_in);
    card_column->addLayout(input_row);
    card_column->addSpacing(12);

    lbl_target_lang = make_label(card, "lbl_target_lang", interface_font(10, true), P::ACCENT_CYAN);
    card_column->addWidget(lbl_target_lang);
    card_column->addSpacing(5);
    cb_target_lang = new QComboBox(card);
    cb_target_lang->setObjectName(QStringLiteral("cb_target_lang"));
    cb_target_lang->setFont(interface_font(10, true));
    cb_target_lang->setMinimumContentsLength(32);
    cb_target_lang->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const auto& entry : context_.catalogue)
        cb_target_lang->addItem(qs(entry.label));
    if (context_.catalogue.empty()) {
        // Nothing to offer: the saved label still shows, and is kept.
        cb_target_lang->setEditable(true);
        cb_target_lang->lineEdit()->setReadOnly(true);
        cb_target_lang->setEditText(target_lang_var);
    } else {
        cb_target_lang->setCurrentText(target_lang_var);
    }
    card_column->addWidget(cb_target_lang, 0, Qt::AlignLeft);
    card_column->addSpacing(14);
    build_engine_row(card, card_column);

    lbl_options_title =
        make_label(card, "lbl_options_title", interface_font(10, true), P::ACCENT_GREEN);
    card_column->addWidget(lbl_options_title);
    card_column->addSpacing(6);
    opt_card_frame = new QFrame(card);
    opt_card_frame->setObjectName(QStringLiteral("opt_card_frame"));
    opt_card_frame->setStyleSheet(QStringLiteral("QFrame#opt_card_frame { background: %1; border: "
                                                 "1px ridge #45475a; }")
                                      .arg(c(P::BG_OPT_CARD)));
    auto* options = new QVBoxLayout(opt_card_frame);
    options->setContentsMargins(16, 12, 16, 12);
    options->setSpacing(8);
    const std::pair<QCheckBox**, bool*> boxes[] = {
        {&cb1, &opt_num4},  {&cb2, &opt_num3},      {&cb3, &opt_num2},
        {&cb4, &opt_clean}, {&cb5, &opt_bilingual}, {&cb6, &opt_guess_encoding}};
    int n = 0;
    for (const auto& [box, value] : boxes) {
        *box = new QCheckBox(opt_card_frame);
        (*box)->setObjectName(QStringLiteral("cb%1").arg(++n));
        (*box)->setFont(interface_font(10, false));
        (*box)->setCursor(Qt::PointingHandCursor);
        (*box)->setChecked(*value);
        bool* target = value;
        connect(*box, &QCheckBox::toggled, this, [target](bool on) { *target = on; });
        options->addWidget(*box, 0, Qt::AlignLeft);
    }
    build_on_block_row(opt_card_frame, options);
    card_column->addWidget(opt_card_frame);
    column->addWidget(card);
    column->addSpacing(14);

    btn_start = new QPushButton(main_area);
    btn_start->setObjectName(QStringLiteral("btn_start"));
    btn_start->setFont(interface_font(12, true));
    btn_start->setCursor(Qt::PointingHandCursor);
    set_start_background(c(P::ACCENT_GREEN));
    add_hover_effect(btn_start, c(P::ACCENT_GREEN), c(P::ACCENT_GREEN_HOVER));
    column->addWidget(btn_start);
    column->addSpacing(12);

    auto* progress_row = new QHBoxLayout;
    progress_row->setSpacing(10);
    progress_bar = new QProgressBar(main_area);
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    progress_bar->setFixedHeight(18);
    lbl_progress = make_label(main_area, "lbl_progress", interface_font(9, true), P::FG_TEXT);
    lbl_progress->setText(QStringLiteral("0%"));
    lbl_progress->setAlignment(Qt::AlignCenter);
    // Wide enough for "100% (999/999)"; a wait's countdown or the walk's count widens it.
    lbl_progress->setMinimumWidth(lbl_progress->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                  15);
    progress_row->addWidget(progress_bar, 1);
    progress_row->addWidget(lbl_progress);
    column->addLayout(progress_row);
    column->addSpacing(10);

    lbl_log = make_label(main_area, "lbl_log", interface_font(9, true), P::FG_TEXT);
    column->addWidget(lbl_log);
    column->addSpacing(5);
    log_box = new QPlainTextEdit(main_area);
    log_box->setObjectName(QStringLiteral("log_box"));
    log_box->setFont(log_font(9));
    log_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_box->setWordWrapMode(QTextOption::WordWrap);
    log_box->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; "
                       "padding: 4px; selection-background-color: %3; }")
            .arg(c(P::BG_INPUT), c(P::FG_TEXT), c(P::BTN_HOVER)));
    column->addWidget(log_box, 1);

    connect(btn_browse_in, &QPushButton::clicked, this, [this] { browse_input(); });
    connect(btn_start, &QPushButton::clicked, this, [this] {
        if (running_)
            stop_processing();
        else
            start_processing();
    });
    connect(cb_lang, &QComboBox::currentTextChanged, this, [this](const QString& lang) {
        current_lang = lang;
        apply_language();
    });
    if (!context_.catalogue.empty()) {
        connect(cb_target_lang, &QComboBox::currentTextChanged, this,
                [this](const QString& label) { target_lang_var = label; });
    }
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
