#pragma once

#include "batch/batch_run.h"
#include "batch/run_plan.h"
#include "secrets/keys.h"
#include "session/guarded_run.h"
#include "translation_client/connection.h"
#include "translation_client/engines.h"
#include "translation_client/run_control.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace session {

// What the user chose for a run's engines, however it was asked: the command line's options and
// environment, or the window's fields.
struct RunChoices
{
    // The run's engine; google-web is the free service, which takes no connection. A key left
    // empty is looked up; one given is used as typed.
    translation_client::EngineChoice engine{};
    // The engine to go on with when the run's own is blocked.
    std::optional<translation_client::EngineChoice> fallback{};
    std::string glossary_file{}; // UTF-8 path, for the run's language models; empty: none
    std::optional<std::filesystem::path> memory_file{}; // none: no translation memory
    memory::MemoryMode memory_mode = memory::MemoryMode::ReadWrite;
    // An estimate: an engine without a key is taken as its documented limits, unconnected.
    bool estimate = false;
};

// Where keys and logins come from and how an engine is reached; an empty function is the real
// one (the environment, then the credential store; the engine's own server).
struct SetupServices
{
    std::function<secrets::KeyLookup(translation_client::EngineId)> find_key{};
    // A server address with a user and password, kept apart from the settings; none by default.
    std::function<std::optional<std::string>(translation_client::EngineId)> find_server_login{};
    std::function<translation_client::EngineConnection(
        const translation_client::EngineChoice&,
        const std::shared_ptr<translation_client::RunControl>& control)>
        connect{};
    std::function<translation_client::EngineConnection(const translation_client::EngineChoice&)>
        connect_offline{};
};

// The real ones: keys from the environment, then the credential store; engines reached for real.
[[nodiscard]] SetupServices default_setup_services();

// Why a run cannot start.
enum class SetupProblem
{
    None,
    BadInput,    // a glossary that cannot be read, a target the engine lacks, a refused key
    MissingKey,  // `key` says what to do
    Unreachable, // the engine could not be reached or answered oddly
    Stopped,     // the run was stopped while it connected
};

struct SetupError
{
    SetupProblem problem = SetupProblem::None;
    std::string message{};    // names no key
    bool in_fallback = false; // the engine to go on with, not the run's own
    translation_client::EngineId engine = translation_client::EngineId::GoogleWeb;
    secrets::KeyLookup key{}; // MissingKey: the lookup, for each program's own advice
};

// The run's engines, connected and checked against every target.
struct RunSetup
{
    batch::RunServices services{}; // the given ones, with the engines' clients and fallback
    MemorySetup memory{};
    std::optional<translation_client::EngineConnection> connection{}; // the run's own, if keyed
    std::string header_line{};                                        // empty: the free service
    std::vector<std::function<std::string()>> usage_lines{}; // what the models read and wrote
    std::string model{};
    translation_client::ChatOptions chat{}; // the run's own model's, with the glossary read
    bool without_key = false;               // an estimate whose engine had no key
    std::string store_error{};              // the key store's own words, for a verbose log
    SetupError error{};
    [[nodiscard]] bool ok() const { return error.problem == SetupProblem::None; }
};

// A server address kept without its user and password gets them back from `find_server_login`,
// when the stored address is that same server's.
void restore_server_login(translation_client::EngineChoice& choice, const SetupServices& services);

// Reads the glossary, finds the keys not given, connects the engine and the fallback (a stop
// through `base.translation.control` abandons it) and checks every target of `checked` against
// them. Never throws for a problem of the choices: the first one is `error`.
[[nodiscard]] RunSetup set_up_run(const RunChoices& choices, const SetupServices& services,
                                  const batch::CheckedRequest& checked,
                                  const batch::RunServices& base);

} // namespace session
