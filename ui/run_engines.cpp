#include "ui/run_engines.h"

#include "ui/engine_messages.h"

namespace ui {

session::SetupServices setup_services(const EngineServices& services)
{
    return {services.find_key, services.find_server_login, services.connect, {}};
}

void restore_server_login(translation_client::EngineChoice& choice, const EngineServices& services)
{
    session::restore_server_login(choice, setup_services(services));
}

std::string setup_error_message(const session::SetupError& error, std::string_view language)
{
    if (error.problem == session::SetupProblem::MissingKey)
        return no_key_message(error.engine, error.key, language);
    return error.message;
}

} // namespace ui
