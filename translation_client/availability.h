#pragma once

#include "translation_client/client.h"

namespace translation_client {

// Whether this build has a client that can reach the service (libcurl initialised and speaks
// https); decided on the first call, the same for the life of the process.
[[nodiscard]] bool client_available();

// Google's languages as (lower-case English name, code), kept in the client: no request.
// Throws Error when the client is unavailable.
[[nodiscard]] LanguageList supported_languages();

// The languages list itself, whatever the build.
[[nodiscard]] LanguageList google_languages();

// Creates clients for the real service (VELMORO_TRANSLATE_URL honoured). Without the client, the
// factory is still returned; calling it throws Error.
[[nodiscard]] ClientFactory default_client_factory();

} // namespace translation_client
