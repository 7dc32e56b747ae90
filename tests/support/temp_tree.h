#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything below it.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // Writes bytes to root/relative, creating folders on the way; returns the full path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes = "") const;
    std::filesystem::path mkdir(std::string_view relative) const;
    [[nodiscard]] std::string read(std::string_view relative) const;
    [[nodiscard]] bool exists(std::string_view relative) const;

    // Every regular file below root, as sorted relative generic paths.
    [[nodiscard]] std::string listing() const;

private:
    std::filesystem::path root_;
};

} // namespace test_support
