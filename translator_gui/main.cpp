#include "batch/catalogue.h"
#include "batch/file_translation.h"
#include "memory/translation_memory.h"
#include "secrets/credential_store.h"
#include "secrets/keys.h"
#include "session/run_setup.h"
#include "settings/settings.h"
#include "translation_client/availability.h"
#include "translation_client/chat/chat_client.h"
#include "ui/app_style.h"
#include "ui/fonts.h"
#include "ui/platform_look.h"
#include "ui/srt_translator_app.h"

#include <QApplication>
#include <QFile>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The program reads no arguments: Qt gets the program name only.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
    ui::apply_app_style();

    const bool available = translation_client::client_available();
    const settings::ConfigLocation config = settings::config_location_from_environment();
    const session::SetupServices setup = session::default_setup_services();
    ui::AppContext context{
        batch::get_all_target_languages(available, translation_client::supported_languages),
        available,
        config,
        {{translation_client::default_client_factory()}},
        ui::default_hooks(),
        memory::memory_file_from_environment(config.dir),
        {
            setup.connect,
            setup.find_key,
            [](translation_client::EngineId id, const std::string& key) {
                secrets::store_key(translation_client::engine_name(id), key);
            },
            [](translation_client::EngineId id) {
                return secrets::forget_key(translation_client::engine_name(id));
            },
            std::string(secrets::store_name()),
            [](translation_client::EngineId id, const std::string& url) {
                const std::string name =
                    std::string(translation_client::engine_name(id)) + "-server";
                if (url.empty())
                    (void)secrets::forget_key(name);
                else
                    secrets::store_key(name, url);
            },
            [](translation_client::EngineId id) -> std::optional<std::string> {
                try {
                    return secrets::read_key(std::string(translation_client::engine_name(id)) +
                                             "-server");
                } catch (const secrets::StoreUnavailable&) {
                    return std::nullopt;
                }
            },
            [](const translation_client::EngineChoice& choice,
               const std::shared_ptr<translation_client::RunControl>& control) {
                return translation_client::list_chat_models(choice, control);
            },
        },
    };
    ui::SRTTranslatorApp window(std::move(context));
    ui::use_dark_frame(&window);
    window.show();
    // The release check asks which faces the window settled on, on a machine it did not set up.
    if (const QString report = qEnvironmentVariable("VELMORO_FONT_REPORT"); !report.isEmpty()) {
        QFile out(report);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(ui::describe_fonts().toUtf8());
    }
    // The window waits for its threads when it is closed (a run under way is stopped first),
    // so the program ends like any other: nothing is left half written.
    return QApplication::exec();
}
