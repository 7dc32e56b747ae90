#include "ui/run_engines.h"

#include "files/file_io.h"
#include "text/unicode.h"
#include "translation_client/glossary.h"
#include "translation_client/http/requests.h"
#include "ui/engine_messages.h"

namespace ui {
namespace {

using translation_client::EngineChoice;
using translation_client::EngineConnection;
using translation_client::EngineId;

struct Connected
{
    EngineConnection connection;
    std::string model;
};

Connected connect_checked(EngineChoice choice, const EngineServices& services,
                          const batch::CheckedRequest& checked,
                          const std::shared_ptr<translation_client::RunControl>& control,
                          const std::string& language)
{
    restore_server_login(choice, services);
    if (choice.key.empty()) {
        secrets::KeyLookup key = services.find_key(choice.id);
        if (!key.problem.empty())
            throw translation_client::Error(no_key_message(choice.id, key, language));
        choice.key = std::move(key.key);
    }
    Connected out{services.connect(choice, control), choice.model};
    if (const auto missing = session::missing_engine_target(out.connection, choice.id, checked))
        throw translation_client::Error(*missing);
    return out;
}

} // namespace

void restore_server_login(EngineChoice& choice, const EngineServices& services)
{
    if (!services.find_server_login || choice.url.empty() ||
        translation_client::without_userinfo(choice.url) != choice.url)
        return;
    if (const auto stored = services.find_server_login(choice.id);
        stored && translation_client::without_userinfo(*stored) == choice.url)
        choice.url = *stored;
}

ConnectedEngines connect_run_engines(RunEngines engines, const EngineServices& services,
                                     const batch::CheckedRequest& checked, batch::RunServices& run,
                                     session::MemorySetup& memory)
{
    if (!engines.glossary_file.empty()) {
        std::vector<std::pair<std::string, std::string>> glossary;
        try {
            glossary = translation_client::parse_glossary(
                files::read_text_file(text::utf8_to_path(engines.glossary_file)));
        } catch (const std::exception& e) {
            throw translation_client::Error("the glossary " + engines.glossary_file + ": " +
                                            e.what());
        }
        for (auto* choice : {&engines.engine, &engines.fallback})
            if (*choice && translation_client::is_chat_engine((*choice)->id))
                (*choice)->chat.glossary = glossary;
    }
    batch::RunServices connected = run;
    session::MemorySetup remembered = memory;
    ConnectedEngines out;
    if (engines.engine) {
        Connected own = connect_checked(*engines.engine, services, checked, run.translation.control,
                                        engines.language);
        connected.translation.make_client = own.connection.factory;
        remembered.engine = engines.engine->id;
        remembered.model = own.model;
        out.header = own.connection.header_line;
        if (own.connection.usage_line)
            out.usage_lines.push_back(own.connection.usage_line);
    }
    if (engines.fallback) {
        const EngineId id = engines.fallback->id;
        batch::Fallback fallback;
        fallback.label = std::string(translation_client::engine_label(id));
        if (id == EngineId::GoogleWeb) {
            fallback.make_client = run.translation.make_client; // the free service's, as given
        } else {
            Connected other = connect_checked(*engines.fallback, services, checked,
                                              run.translation.control, engines.language);
            fallback.make_client = other.connection.factory;
            if (other.connection.usage_line)
                out.usage_lines.push_back(other.connection.usage_line);
            if (!other.model.empty())
                fallback.label += " (model " + other.model + ")";
            remembered.fallback_model = other.model;
        }
        remembered.fallback_engine = id;
        connected.translation.fallback = std::make_shared<batch::Fallback>(std::move(fallback));
    }
    run = std::move(connected);
    memory = std::move(remembered);
    return out;
}

} // namespace ui
