// One request to the free service: its block page, and the sizes it refuses and takes.
#include "translation_client/answers.h"
#include "translation_client/failure.h"
#include "translation_client/google_web/google_client.h"
#include "translation_client/request_loop.h"

namespace translation_client {

// Describes this service's special answers as rules and leaves the sending to send_request. The
// rules refer to this call's arguments and locals, so they must not be used after it returns.
void GoogleClient::send(const std::string& url, const std::string& form_body, const Texts& texts,
                        const std::function<void(const std::string&)>& use)
{
    ServiceGate& gate = this->gate();
    RunControl& control = this->control();
    AnswerRules rules;
    rules.inspect = [&](const HttpResponse& response) {
        // The redirect target is checked as well, since a block may show there and not in the
        // body.
        if (is_block_page(response.body) || response.location.find("/sorry") != std::string::npos) {
            gate.on_error(control.now());
            throw Failure(BLOCKED_DESCRIPTION, FailureKind::Blocked);
        }
    };
    rules.too_large = [&](const HttpResponse& response) {
        const long status = response.status;
        if (status != 400 && status != 413 && status != 414)
            return false;
        // Just a POST teaches the gate a size: a GET may be refused for the length of its URL,
        // which says little about how much text is allowed.
        if (!form_body.empty())
            gate.on_too_large(request_chars(texts));
        return true;
    };
    rules.on_used = [&] {
        // A GET gives 0 here and so reports no accepted size, matching the rule above.
        if (const std::size_t chars = form_body.empty() ? 0 : request_chars(texts);
            chars > 0 && gate.on_size_accepted(chars))
            notice("      The service refused a request as too large; requests now "
                   "carry at most " +
                   std::to_string(chars) + " characters of text.");
    };
    send_request(
        host_of(url), texts, [&] { return http().request(url, form_body); }, rules, use);
}

} // namespace translation_client
