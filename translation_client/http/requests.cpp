/*
 * Prepares texts and addresses for requests: it encodes, splits and packs texts within size
 * limits, decides which hosts a key may reach, and reads rate-limit durations. The functions keep
 * no state between calls. Sizes are worked out without building the encoded text, so
 * form_encoded_size has to follow encode, and count_requests has to use the same sums as
 * pack_requests, or the count departs from what is packed. Host checks go through host_of, which
 * first removes the user and password.
 */
#include "translation_client/http/requests.h"

#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/http/http.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace translation_client {
namespace {

// Works byte by byte, so a multi-byte character becomes one escape per byte: "é" gives "%C3%A9". A
// blank becomes "+" with `form` and "%20" without.
std::string encode(std::string_view s, bool form)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (const char ch : s) {
        // A plain char may be negative for bytes from 0x80 up, and the shift below would then
        // index outside HEX.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else if (form && c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return out;
}

// The length of form_encode(s): every byte outside the unreserved set and the blank takes three.
std::size_t form_encoded_size(std::string_view s)
{
    std::size_t n = s.size();
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == ' ';
        n += kept ? 0 : 2;
    }
    return n;
}

} // namespace

std::string percent_encode(std::string_view s)
{
    return encode(s, false);
}

std::string form_encode(std::string_view s)
{
    return encode(s, true);
}

// "ab" and "c" count as 3 + 2 = 5.
std::size_t request_chars(const std::vector<std::string>& texts)
{
    std::size_t n = 0;
    for (const auto& t : texts)
        n += text::code_point_count(t) + 1; // with its separator
    return n;
}

std::string without_userinfo(const std::string& url)
{
    const auto scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    // The search for "@" is confined to the part before the path, query or fragment, where an "@"
    // is ordinary text.
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    // The last "@" is taken, so a password containing one goes too: u:p@q@h/x becomes h/x. rfind
    // includes its start position, hence end - 1, and the test for 0 keeps the subtraction from
    // wrapping round to a search of the whole string.
    const auto at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

std::string without_trailing_slashes(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// The port stays in the result, so u:p@h:5000/x gives "h:5000"; key_may_go_to cuts it off itself.
std::string host_of(const std::string& url)
{
    const std::string shown = without_userinfo(url);
    auto start = shown.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const auto end = shown.find_first_of("/?#", start);
    return shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The scheme is compared without regard to case, and anything but https and http is refused. The
// host is judged after the user part is gone, so "localhost" placed before an "@" does not count
// as this machine.
bool key_may_go_to(const std::string& url)
{
    const auto starts = [&url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(b)) == a;
               });
    };
    if (starts("https://"))
        return true;
    if (!starts("http://"))
        return false;
    std::string host = host_of(url);
    // An IPv6 host stands in brackets and contains colons, so it is cut at the bracket rather than
    // at the first colon: "[::1]:5000" gives "::1".
    if (host.starts_with('[')) {
        host = host.substr(1, host.find(']') - 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "::1")
        return true;
    // 127.0.0.0/8, written as four numbers.
    if (!host.starts_with("127."))
        return false;
    int parts = 2; // "127." and what follows it
    for (std::size_t i = 4; i < host.size(); ++i) {
        if (host[i] == '.')
            ++parts;
        else if (std::isdigit(static_cast<unsigned char>(host[i])) == 0)
            return false;
    }
    return parts == 4 && host.back() != '.' && host.find("..") == std::string::npos;
}

// Carriage return and line feed are among the refused bytes: in a value they would end the header
// line and begin another. Tabs are refused too, while bytes from 0x80 up pass, so UTF-8 values are
// accepted.
bool header_value_sendable(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Gives false for https. Over plain http a request without a key still bypasses the proxy when its
// host is this machine.
bool must_bypass_proxy(const HttpRequest& request)
{
    const std::string_view url = request.url;
    const bool plain =
        url.size() >= 7 && std::equal(url.begin(), url.begin() + 7, "http://", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    // Over plain http a key goes to this machine only (key_may_go_to), and no proxy elsewhere
    // can reach this machine's servers anyway.
    return plain && (request.carries_key || key_may_go_to(request.url));
}

std::vector<std::string> distinct_texts(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    // The views point into `texts`, which does not change here. Views into `out` would dangle once
    // it grew.
    std::unordered_set<std::string_view> seen;
    for (const auto& t : texts) {
        if (!text::is_blank(t) && seen.insert(t).second)
            out.push_back(t);
    }
    return out;
}

// With a limit of 8, "Hi. You there" is first cut after "Hi. ", although "You " would still fit,
// because a sentence end outranks a later blank. "You there" has 9 characters and no stop, so it
// is cut after "You ", leaving "there". Cuts fall between code points, so no UTF-8 sequence is
// torn.
std::vector<std::string> split_text(std::string_view text, std::size_t max_chars)
{
    std::vector<std::string> pieces;
    // A limit of 0 would produce an empty piece and never shorten the text.
    max_chars = std::max<std::size_t>(max_chars, 1);
    while (!text.empty()) {
        std::size_t chars = 0;
        std::size_t at = 0;          // byte offset after `chars` characters
        std::size_t after_blank = 0; // end of the last run of blanks within the limit
        std::size_t after_stop = 0;  // end of the blanks after the last sentence end
        bool stop_before = false;    // the character before the current one ends a sentence
        while (at < text.size() && chars < max_chars) {
            std::size_t next = at;
            const char32_t c = text::next_code_point(text, next);
            // A blank leaves stop_before as it is, so a run of several blanks after a stop stays
            // with its sentence. A digit or letter clears it, which keeps "3.5" from counting as a
            // sentence end.
            if (text::is_whitespace(c)) {
                after_blank = next;
                if (stop_before)
                    after_stop = next;
            } else {
                stop_before = c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
            }
            // A full-width stop ends its sentence without a blank after it.
            const bool wide_stop = c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F';
            at = next;
            ++chars;
            if (wide_stop)
                after_stop = at;
        }
        std::size_t cut = at;
        // Only a text that goes on past the limit needs a good place to cut; a rest that fits is
        // taken whole.
        if (at < text.size())
            cut = after_stop != 0 ? after_stop : after_blank != 0 ? after_blank : at;
        pieces.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return pieces;
}

std::size_t count_requests(const std::vector<std::string>& texts, const RequestLimits& limits)
{
    std::unordered_set<std::string_view> seen;
    seen.reserve(texts.size());
    std::size_t requests = 0;
    std::size_t bytes = 0;
    std::size_t chars = 0;
    // Needed besides the sums because a text that is sent in pieces closes the current request:
    // the next ordinary text starts a new one even if the sums would leave room.
    bool open = false; // a request has room for more
    for (const auto& t : texts) {
        if (text::is_blank(t) || !seen.insert(t).second)
            continue;
        const std::size_t b = form_encoded_size(t) + 3;
        const std::size_t c = text::code_point_count(t) + 1;
        if (c > limits.max_request_chars) {
            open = false;
            // One character per piece is kept for the separator, matching the + 1 in `c`. A text
            // longer than MAX_TEXT_CHARS adds no request but still closes the open one.
            if (c - 1 <= MAX_TEXT_CHARS)
                requests += split_text(t, limits.max_request_chars - 1).size();
            continue;
        }
        // With a limit of 10 characters, "abcd" and "efgh" count 5 each and share a request; "ij"
        // would bring the sum to 13 and opens a second.
        if (!open || bytes + b > limits.max_body_bytes || chars + c > limits.max_request_chars) {
            ++requests;
            open = true;
            bytes = 0;
            chars = 0;
        }
        bytes += b;
        chars += c;
    }
    return requests;
}

// Takes the list as given: it neither drops blanks and repeats nor splits a long text. A text over
// a limit opens its own request and leaves the sums over that limit, so the following text opens
// another. No texts give no requests.
std::vector<std::vector<std::string>> pack_requests(const std::vector<std::string>& texts,
                                                    const RequestLimits& limits)
{
    std::vector<std::vector<std::string>> requests;
    std::size_t bytes = 0;
    std::size_t chars = 0;
    for (const auto& t : texts) {
        const std::size_t b = form_encoded_size(t) + 3; // with "&q="
        const std::size_t c = text::code_point_count(t) + 1;
        if (requests.empty() || bytes + b > limits.max_body_bytes ||
            chars + c > limits.max_request_chars) {
            requests.emplace_back();
            bytes = 0;
            chars = 0;
        }
        requests.back().push_back(t);
        bytes += b;
        chars += c;
    }
    return requests;
}

// "6m0s" gives 360, and "20ms" gives 0.02, rounded up to 1. The parts are simply added, so their
// order is not checked. Exactly 86400 seconds is still accepted.
std::optional<std::chrono::seconds> parse_rate_reset(std::string_view value)
{
    // A sequence of <number><unit>: h, m, s, ms.
    double seconds = 0;
    bool any = false;
    std::size_t i = 0;
    while (i < value.size()) {
        // A number: digits, and a fraction after one point ("1.5"); ".s" or "1..2s" is no
        // number.
        const std::size_t start = i;
        double n = 0;
        double scale = 0; // of the next fraction digit; 0 before the point
        std::size_t digits = 0;
        for (; i < value.size(); ++i) {
            const char c = value[i];
            // A second point matches neither branch and ends the number; as a point is no unit,
            // the value is then refused.
            if (c == '.' && scale == 0) {
                scale = 0.1;
            } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                ++digits;
                if (scale == 0) {
                    n = n * 10 + (c - '0');
                } else {
                    n += (c - '0') * scale;
                    scale /= 10;
                }
            } else {
                break;
            }
        }
        if (digits == 0 || i - start > 12)
            return std::nullopt;
        // Tested before the single letters: "20ms" would otherwise be read as 20 minutes followed
        // by an "s" without a number, and be refused.
        if (value.substr(i).starts_with("ms")) {
            seconds += n / 1000;
            i += 2;
        } else if (i < value.size() && (value[i] == 'h' || value[i] == 'm' || value[i] == 's')) {
            seconds += n * (value[i] == 'h' ? 3600 : value[i] == 'm' ? 60 : 1);
            ++i;
        } else {
            return std::nullopt;
        }
        any = true;
    }
    if (!any || seconds > 86400)
        return std::nullopt;
    return std::chrono::seconds(static_cast<long long>(std::ceil(seconds)));
}

} // namespace translation_client
