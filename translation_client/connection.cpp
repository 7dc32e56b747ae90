#include "translation_client/connection.h"

#include "translation_client/engines.h"
#include "translation_client/http/requests.h"

namespace translation_client {

void refuse_unencrypted_key(const std::string& label, const std::string& key,
                            const std::string& url)
{
    if (key_holds_control(key))
        throw EngineRefused("the key for " + label + " " + key_tail(key) +
                            " holds a control character (a line break, say): store it again "
                            "without it");
    if (!key.empty() && !url.empty() && !key_may_go_to(url))
        throw EngineRefused("the key for " + label + " would go unencrypted to " + host_of(url) +
                            ": use an https:// address (plain http only to this machine)");
}

} // namespace translation_client
