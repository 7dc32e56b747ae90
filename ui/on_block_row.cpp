// What a run does when its service blocks it: stop, wait, or go on with another engine that is
// set up (a key found, a server or model given).
#include "interface_texts/texts.h"
#include "ui/fonts.h"
#include "ui/srt_translator_app.h"
#include "ui/widget_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

using translation_client::EngineId;

QString engine_text(EngineId id, const interface_texts::UiTexts& t)
{
    if (id == EngineId::GoogleWeb)
        return qs(t.engine_google_web);
    if (id == EngineId::OpenAI)
        return qs(t.engine_openai);
    return qs(translation_client::engine_label(id));
}

void SRTTranslatorApp::build_on_block_row(QWidget* parent, QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    lbl_on_block = make_label(parent, "lbl_on_block", interface_font(10, false), Palette::FG_TEXT);
    cb_on_block = new QComboBox(parent);
    cb_on_block->setObjectName(QStringLiteral("cb_on_block"));
    cb_on_block->setFont(interface_font(10, false));
    cb_on_block->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(cb_on_block, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            on_block_var = cb_on_block->itemData(index).toString();
    });
    row->addWidget(lbl_on_block);
    row->addWidget(cb_on_block);
    row->addStretch(1);
    column->addLayout(row);
    show_on_block_choices();
    find_fallback_keys();
}

void SRTTranslatorApp::apply_on_block_texts()
{
    lbl_on_block->setText(qs(interface_texts::texts_for(utf8(current_lang)).lbl_on_block));
    show_on_block_choices();
}

void SRTTranslatorApp::show_on_block_choices()
{
    if (cb_on_block == nullptr)
        return; // the engine row is built first
    const auto& t = interface_texts::texts_for(utf8(current_lang));
    const EngineId own = engine_id();
    if (on_block_var == engine_var)
        on_block_var = QStringLiteral("stop"); // a run cannot go on with its own engine
    const auto set_up = [&](EngineId id) {
        switch (id) {
        case EngineId::GoogleWeb:
            return context_.client_available;
        case EngineId::LibreTranslate:
            return !libretranslate_url_var.isEmpty();
        case EngineId::OpenAI:
            return !openai_model_var.isEmpty();
        case EngineId::Ollama:
            return !ollama_model_var.isEmpty();
        default:
            return std::ranges::find(keys_found_, id) != keys_found_.end();
        }
    };
    const QSignalBlocker quiet(cb_on_block);
    cb_on_block->clear();
    cb_on_block->addItem(qs(t.on_block_stop), QStringLiteral("stop"));
    cb_on_block->addItem(qs(t.on_block_wait), QStringLiteral("wait"));
    for (const EngineId id : translation_client::ALL_ENGINES) {
        const QString name = qs(translation_client::engine_name(id));
        // The saved choice stays listed while its key is being looked for; Start checks it.
        if (id != own && (set_up(id) || name == on_block_var))
            cb_on_block->addItem(
                qs(t.on_block_go_on).replace(QStringLiteral("{engine}"), engine_text(id, t)), name);
    }
    const int index = cb_on_block->findData(on_block_var);
    cb_on_block->setCurrentIndex(std::max(0, index));
    if (index < 0)
        on_block_var = QStringLiteral("stop");
}

void SRTTranslatorApp::find_fallback_keys()
{
    if (!context_.engines.find_key)
        return;
    // The key store may be slow or show an unlock prompt: asked off the window's thread.
    const QPointer<SRTTranslatorApp> self(this);
    run_in_background([self, services = context_.engines] {
        std::vector<EngineId> found;
        for (const EngineId id : {EngineId::GoogleCloud, EngineId::DeepL}) {
            try {
                if (!services.find_key(id).key.empty())
                    found.push_back(id);
            } catch (const std::exception&) {
                // No store, no key: the engine is not offered.
            }
        }
        post_to(self, [found](SRTTranslatorApp& app) {
            app.keys_found_ = found;
            app.show_on_block_choices();
        });
    });
}

} // namespace ui
