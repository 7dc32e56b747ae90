#pragma once

#include <stdexcept>

namespace text {

// A file that could not be read, decoded or written; what() is the platform's or decoder's text.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace text
