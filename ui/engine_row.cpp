// The engine row under the target language: which service translates, its key or server, and
// the target drop-down kept to what that service offers.
#include "interface_texts/texts.h"
#include "ui/fonts.h"
#include "ui/srt_translator_app.h"
#include "ui/widget_style.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

using P = Palette;
using translation_client::EngineId;

const QString TITLE_ERROR = QStringLiteral("Error");
const QString TITLE_INFO = QStringLiteral("Info");

QString replaced(std::string_view pattern, const QString& name, const QString& value)
{
    return qs(pattern).replace(name, value);
}

} // namespace

EngineId SRTTranslatorApp::engine_id() const
{
    return translation_client::engine_by_name(utf8(engine_var)).value_or(EngineId::GoogleWeb);
}

void SRTTranslatorApp::build_engine_row(QWidget* card, QVBoxLayout* column)
{
    lbl_engine = make_label(card, "lbl_engine", interface_font(10, true), P::ACCENT_CYAN);
    column->addWidget(lbl_engine);
    column->addSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    cb_engine = new QComboBox(card);
    cb_engine->setObjectName(QStringLiteral("cb_engine"));
    cb_engine->setFont(interface_font(10, true));
    // The language models are set up on the command line: the window has no model field yet.
    for (const EngineId id : translation_client::ALL_ENGINES)
        if (!translation_client::is_chat_engine(id))
            cb_engine->addItem(qs(translation_client::engine_label(id)),
                               qs(translation_client::engine_name(id)));
    if (cb_engine->findData(engine_var) < 0)
        engine_var = QStringLiteral("google-web");
    cb_engine->setCurrentIndex(std::max(0, cb_engine->findData(engine_var)));
    cb_engine->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QString field_style =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; padding: 6px 6px; }")
            .arg(c(P::BG_INPUT), c(P::FG_TEXT));
    entry_engine_url = new QLineEdit(card);
    entry_engine_url->setObjectName(QStringLiteral("entry_engine_url"));
    entry_engine_url->setFont(interface_font(10, false));
    entry_engine_url->setStyleSheet(field_style);
    entry_engine_url->setText(libretranslate_url_var);
    connect(entry_engine_url, &QLineEdit::textChanged, this,
            [this](const QString& url) { libretranslate_url_var = url.trimmed(); });
    // A key typed here serves the runs of this session; Save key keeps it in the system's
    // credential store. Neither shows it, and neither writes it to a file.
    entry_key = new QLineEdit(card);
    entry_key->setObjectName(QStringLiteral("entry_key"));
    entry_key->setFont(interface_font(10, false));
    entry_key->setStyleSheet(field_style);
    entry_key->setEchoMode(QLineEdit::Password);
    const QString small_button =
        button_style(c(P::BTN_BG), c(P::ACCENT_CYAN), c(P::BTN_HOVER), c(P::ACCENT_CYAN), 4, 10);
    btn_save_key = new QPushButton(card);
    btn_save_key->setObjectName(QStringLiteral("btn_save_key"));
    btn_forget_key = new QPushButton(card);
    btn_forget_key->setObjectName(QStringLiteral("btn_forget_key"));
    for (QPushButton* b : {btn_save_key, btn_forget_key}) {
        b->setFont(interface_font(9, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(small_button);
    }
    row->addWidget(cb_engine, 0, Qt::AlignLeft);
    row->addWidget(entry_engine_url, 1);
    row->addWidget(entry_key, 1);
    row->addWidget(btn_save_key);
    row->addWidget(btn_forget_key);
    column->addLayout(row);
    lbl_engine_status = make_label(card, "lbl_engine_status", interface_font(9, false), P::FG_DIM);
    lbl_engine_status->setWordWrap(true);
    lbl_engine_status->setVisible(false); // shown when it has something to say
    column->addWidget(lbl_engine_status);
    column->addSpacing(14);

    connect(cb_engine, &QComboBox::currentIndexChanged, this, [this] {
        engine_var = cb_engine->currentData().toString();
        on_engine_changed();
    });
    connect(entry_engine_url, &QLineEdit::editingFinished, this,
            [this] { follow_engine_languages(); });
    connect(btn_save_key, &QPushButton::clicked, this, [this] { save_key(); });
    connect(btn_forget_key, &QPushButton::clicked, this, [this] { forget_key(); });
    on_engine_changed();
}

void SRTTranslatorApp::apply_engine_texts()
{
    const auto& t = interface_texts::texts_for(utf8(current_lang));
    lbl_engine->setText(qs(t.lbl_engine));
    cb_engine->setItemText(0, qs(t.engine_google_web));
    entry_key->setPlaceholderText(qs(t.key_placeholder));
    entry_engine_url->setPlaceholderText(qs(t.url_placeholder));
    btn_save_key->setText(button_text(t.btn_save_key));
    btn_forget_key->setText(button_text(t.btn_forget_key));
}

void SRTTranslatorApp::on_engine_changed()
{
    const EngineId id = engine_id();
    const bool keyed = id != EngineId::GoogleWeb;
    // LibreTranslate is reached at an address; its key, which some servers ask for, may be set too.
    entry_engine_url->setVisible(id == EngineId::LibreTranslate);
    for (QWidget* w : std::initializer_list<QWidget*>{entry_key, btn_save_key, btn_forget_key})
        w->setVisible(keyed);
    entry_key->clear();
    lbl_engine_status->clear();
    lbl_engine_status->setVisible(false);
    follow_engine_languages();
}

void SRTTranslatorApp::save_key()
{
    const auto& t = interface_texts::texts_for(utf8(current_lang));
    const std::string key = utf8(entry_key->text().trimmed());
    if (key.empty()) {
        context_.hooks.show_error(this, TITLE_ERROR, qs(t.key_empty));
        return;
    }
    entry_key->clear();
    // The key store may show an unlock prompt or wait on its service: off the window's thread.
    const QPointer<SRTTranslatorApp> self(this);
    run_in_background([self, key, id = engine_id(), services = context_.engines] {
        std::string problem;
        try {
            services.store_key(id, key);
        } catch (const std::exception& e) {
            problem = e.what();
        }
        post_to(self, [key, problem](SRTTranslatorApp& app) {
            const auto& texts = interface_texts::texts_for(utf8(app.current_lang));
            if (!problem.empty()) {
                app.context_.hooks.show_error(&app, TITLE_ERROR, qs(problem));
                return;
            }
            app.context_.hooks.show_info(
                &app, TITLE_INFO,
                replaced(texts.key_saved, QStringLiteral("{key}"),
                         qs(translation_client::key_tail(key)))
                    .replace(QStringLiteral("{store}"), qs(app.context_.engines.store_name)));
            app.follow_engine_languages();
        });
    });
}

void SRTTranslatorApp::forget_key()
{
    const QPointer<SRTTranslatorApp> self(this);
    run_in_background([self, id = engine_id(), services = context_.engines] {
        std::string problem;
        bool removed = false;
        try {
            removed = services.forget_key(id);
        } catch (const std::exception& e) {
            problem = e.what();
        }
        post_to(self, [removed, problem](SRTTranslatorApp& app) {
            const auto& texts = interface_texts::texts_for(utf8(app.current_lang));
            if (!problem.empty())
                app.context_.hooks.show_error(&app, TITLE_ERROR, qs(problem));
            else
                app.context_.hooks.show_info(
                    &app, TITLE_INFO,
                    replaced(removed ? texts.key_forgotten : texts.key_none,
                             QStringLiteral("{store}"), qs(app.context_.engines.store_name)));
            app.follow_engine_languages();
        });
    });
}

void SRTTranslatorApp::show_targets(const std::function<bool(const std::string& code)>& offered)
{
    if (context_.catalogue.empty())
        return;
    const QString current = target_lang_var;
    const QSignalBlocker quiet(cb_target_lang);
    cb_target_lang->clear();
    for (const auto& entry : context_.catalogue) {
        if (offered(entry.code))
            cb_target_lang->addItem(qs(entry.label));
    }
    if (cb_target_lang->findText(current) >= 0)
        cb_target_lang->setCurrentText(current);
    else if (cb_target_lang->count() > 0)
        target_lang_var = cb_target_lang->itemText(0);
}

void SRTTranslatorApp::follow_engine_languages()
{
    const int generation = ++engine_generation_;
    const EngineId id = engine_id();
    if (id == EngineId::GoogleWeb || !context_.engines.connect) {
        show_targets([](const std::string&) { return true; });
        return;
    }
    translation_client::EngineChoice choice{id, utf8(entry_key->text().trimmed()),
                                            utf8(libretranslate_url_var)};
    if (id == EngineId::LibreTranslate && choice.url.empty())
        return;
    // Read in the background: a slow server or the key store must not hold up the window.
    const QPointer<SRTTranslatorApp> self(this);
    // Its own stop: one left by a stopped run must not end it; closing the window does.
    run_in_background([self, generation, choice, services = context_.engines,
                       control = background_control_]() mutable {
        std::string problem;
        std::function<std::optional<std::string>(const std::string&)> code_for;
        if (choice.key.empty()) {
            const secrets::KeyLookup key = services.find_key(choice.id);
            choice.key = key.key;
            problem = key.problem;
        }
        if (problem.empty()) {
            try {
                code_for = services.connect(choice, control).code_for;
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, problem, code_for] {
                if (!self || self->engine_generation_ != generation)
                    return;
                self->lbl_engine_status->setVisible(true);
                if (!code_for) {
                    self->lbl_engine_status->setText(qs(problem));
                    return;
                }
                self->show_targets(
                    [&](const std::string& code) { return code_for(code).has_value(); });
                const auto& t = interface_texts::texts_for(utf8(self->current_lang));
                self->lbl_engine_status->setText(
                    replaced(t.engine_languages, QStringLiteral("{n}"),
                             QString::number(self->cb_target_lang->count())));
            },
            Qt::QueuedConnection);
    });
}

} // namespace ui
