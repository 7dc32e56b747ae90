#pragma once

#include "batch/batch_run.h"
#include "batch/run_plan.h"
#include "session/guarded_run.h"
#include "translation_client/engines.h"
#include "ui/window_hooks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The engines a run from the window translates with, as its fields name them.
struct RunEngines
{
    std::optional<translation_client::EngineChoice> engine;   // none: the free web service
    std::optional<translation_client::EngineChoice> fallback; // the engine to go on with
    std::string glossary_file;                                // UTF-8 path; empty: none
    std::string language = "English"; // of the interface, for the advice on a missing key
};

// A server address kept without its user and password gets them back from the credential store,
// when the stored address is that same server's. Off the window's thread: the store may block.
void restore_server_login(translation_client::EngineChoice& choice, const EngineServices& services);

// On the run's thread, before the tree is walked: finds the keys not typed (the store may show
// an unlock prompt), reads the glossary for a language model, connects both engines and checks
// every target against them. Sets the run's clients and fallback and the memory's engines;
// returns the log's engine line (empty for the free service) and what the language models read
// and wrote, as lines to say at the end. Throws with the reason, naming no key, and leaves
// everything as it was.
struct ConnectedEngines
{
    std::string header;
    std::vector<std::function<std::string()>> usage_lines;
};
[[nodiscard]] ConnectedEngines connect_run_engines(RunEngines engines,
                                                   const EngineServices& services,
                                                   const batch::CheckedRequest& checked,
                                                   batch::RunServices& run,
                                                   session::MemorySetup& memory);

} // namespace ui
