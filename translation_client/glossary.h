#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace translation_client {

// A glossary file's entries: UTF-8 text, one "source<TAB>target" a line; '#' starts a comment,
// blank lines are skipped. Throws Error naming the first line that is not an entry.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
parse_glossary(std::string_view text);

} // namespace translation_client
