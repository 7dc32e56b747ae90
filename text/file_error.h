#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace text {

// A file that could not be read, decoded or written; what() is the platform's or decoder's text.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const std::string& what, std::error_code code = {})
        : std::runtime_error(what), code_(code)
    {}
    // The platform's error, where there was one.
    [[nodiscard]] std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

} // namespace text
