#pragma once

#include "session/run_setup.h"
#include "translation_client/engines.h"
#include "ui/window_hooks.h"

#include <string>
#include <string_view>

namespace ui {

// The window's key store and engines as a run's set-up reaches them.
[[nodiscard]] session::SetupServices setup_services(const EngineServices& services);

// A server address kept without its user and password gets them back from the credential store,
// when the stored address is that same server's. Off the window's thread: the store may block.
void restore_server_login(translation_client::EngineChoice& choice, const EngineServices& services);

// Why the run's engines could not be set up, in the interface language; a missing key gets the
// window's advice (the key field, Save key), never the key store's own words.
[[nodiscard]] std::string setup_error_message(const session::SetupError& error,
                                              std::string_view language);

} // namespace ui
