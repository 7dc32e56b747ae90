#include "session/run_setup.h"

#include "files/file_io.h"
#include "text/unicode.h"
#include "translation_client/connect/engine_connect.h"
#include "translation_client/glossary.h"
#include "translation_client/http/requests.h"

#include <cstdlib>

namespace session {
namespace {

using translation_client::EngineChoice;
using translation_client::EngineConnection;
using translation_client::EngineId;

// A problem of one engine, carried out of the steps that connect it.
struct Refusal
{
    SetupError error;
};

[[noreturn]] void refuse(SetupProblem problem, std::string message, EngineId engine = {})
{
    SetupError error;
    error.problem = problem;
    error.message = std::move(message);
    error.engine = engine;
    throw Refusal{std::move(error)};
}

} // namespace

SetupServices default_setup_services()
{
    SetupServices services;
    services.find_key = [](EngineId id) {
        return secrets::find_key(id, [](const char* name) { return std::getenv(name); });
    };
    services.connect = [](const EngineChoice& choice,
                          const std::shared_ptr<translation_client::RunControl>& control) {
        return translation_client::connect_engine(choice, control);
    };
    services.connect_offline = [](const EngineChoice& choice) {
        return translation_client::offline_engine(choice);
    };
    return services;
}

namespace {

SetupServices with_defaults(SetupServices services)
{
    const SetupServices real = default_setup_services();
    if (!services.find_key)
        services.find_key = real.find_key;
    if (!services.connect)
        services.connect = real.connect;
    if (!services.connect_offline)
        services.connect_offline = real.connect_offline;
    return services;
}

std::vector<std::pair<std::string, std::string>> read_glossary(const std::string& file)
{
    try {
        return translation_client::parse_glossary(files::read_text_file(text::utf8_to_path(file)));
    } catch (const std::exception& e) {
        refuse(SetupProblem::BadInput, "the glossary " + file + ": " + e.what());
    }
}

struct Connected
{
    EngineConnection connection;
    std::string model;
    bool without_key = false;
};

Connected connect_one(EngineChoice choice, const SetupServices& services, const RunChoices& run,
                      const batch::CheckedRequest& checked,
                      const std::shared_ptr<translation_client::RunControl>& control,
                      std::string& store_error)
{
    restore_server_login(choice, services);
    Connected out{{}, choice.model};
    if (choice.key.empty()) {
        secrets::KeyLookup key = services.find_key(choice.id);
        if (store_error.empty())
            store_error = key.store_error;
        if (!key.problem.empty() && run.estimate) {
            out.connection = services.connect_offline(choice);
            out.without_key = true;
            return out;
        }
        if (!key.problem.empty()) {
            SetupError error;
            error.problem = SetupProblem::MissingKey;
            error.message = key.problem;
            error.engine = choice.id;
            error.key = std::move(key);
            throw Refusal{std::move(error)};
        }
        choice.key = std::move(key.key);
    }
    try {
        out.connection = services.connect(choice, control);
    } catch (const translation_client::EngineRefused& refused) {
        refuse(SetupProblem::BadInput, refused.what(), choice.id);
    } catch (const translation_client::Stopped& stopped) {
        refuse(SetupProblem::Stopped, stopped.what(), choice.id);
    } catch (const std::exception& e) {
        refuse(SetupProblem::Unreachable, e.what(), choice.id);
    }
    if (const auto missing = missing_engine_target(out.connection, choice.id, checked))
        refuse(SetupProblem::BadInput, *missing, choice.id);
    return out;
}

void add_usage(RunSetup& setup, const EngineConnection& connection)
{
    if (connection.usage_line)
        setup.usage_lines.push_back(connection.usage_line);
}

void set_up_engine(RunSetup& out, const EngineChoice& choice, const SetupServices& services,
                   const RunChoices& run, const batch::CheckedRequest& checked)
{
    out.memory.engine = choice.id;
    if (choice.id == EngineId::GoogleWeb)
        return;
    Connected own = connect_one(choice, services, run, checked, out.services.translation.control,
                                out.store_error);
    out.services.translation.make_client = own.connection.factory;
    out.header_line = own.connection.header_line;
    add_usage(out, own.connection);
    out.memory.model = own.model;
    out.model = own.model;
    out.chat = choice.chat;
    out.without_key = own.without_key;
    out.connection = std::move(own.connection);
}

void set_up_fallback(RunSetup& out, const EngineChoice& choice, const SetupServices& services,
                     const RunChoices& run, const batch::CheckedRequest& checked,
                     const batch::RunServices& base)
{
    batch::Fallback fallback;
    fallback.label = std::string(translation_client::engine_label(choice.id));
    if (choice.id == EngineId::GoogleWeb) {
        fallback.make_client = base.translation.make_client; // the free service's, as given
    } else {
        std::string store_error;
        Connected other = connect_one(choice, services, run, checked,
                                      out.services.translation.control, store_error);
        fallback.make_client = other.connection.factory;
        add_usage(out, other.connection);
        if (!other.model.empty())
            fallback.label += " (model " + other.model + ")";
        out.memory.fallback_model = other.model;
    }
    out.memory.fallback_engine = choice.id;
    out.services.translation.fallback = std::make_shared<batch::Fallback>(std::move(fallback));
}

} // namespace

void restore_server_login(EngineChoice& choice, const SetupServices& services)
{
    if (!services.find_server_login || choice.url.empty() ||
        translation_client::without_userinfo(choice.url) != choice.url)
        return;
    if (const auto stored = services.find_server_login(choice.id);
        stored && translation_client::without_userinfo(*stored) == choice.url)
        choice.url = *stored;
}

RunSetup set_up_run(const RunChoices& choices, const SetupServices& given,
                    const batch::CheckedRequest& checked, const batch::RunServices& base)
{
    const SetupServices services = with_defaults(given);
    RunSetup out;
    out.services = base;
    out.memory = {choices.memory_file, choices.memory_mode};
    EngineChoice engine = choices.engine;
    std::optional<EngineChoice> fallback = choices.fallback;
    bool in_fallback = false;
    try {
        // Every language model of the run reads the same glossary; other engines take none.
        const bool chat = translation_client::is_chat_engine(engine.id) ||
                          (fallback && translation_client::is_chat_engine(fallback->id));
        if (chat && !choices.glossary_file.empty()) {
            const auto glossary = read_glossary(choices.glossary_file);
            for (EngineChoice* choice : {&engine, fallback ? &*fallback : nullptr})
                if (choice != nullptr && translation_client::is_chat_engine(choice->id))
                    choice->chat.glossary = glossary;
            // Its terms are then looked for in every output.
            out.services.glossary = glossary;
        }
        set_up_engine(out, engine, services, choices, checked);
        // Without a fallback, its answers would be the engine's own.
        out.memory.fallback_engine = engine.id;
        in_fallback = true;
        if (fallback)
            set_up_fallback(out, *fallback, services, choices, checked, base);
    } catch (const Refusal& refusal) {
        RunSetup failed;
        failed.store_error = out.store_error;
        failed.error = refusal.error;
        failed.error.in_fallback = in_fallback;
        return failed;
    }
    return out;
}

} // namespace session
