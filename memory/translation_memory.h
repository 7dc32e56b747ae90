#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;

namespace memory {

// Translations the service returned (before any rule), by exact text sent and target code, kept
// in a SQLite file that several programs may share. It never fails a run: a damaged file is
// moved aside and a new one started, and any later failure turns the memory off for the process
// with one warning.
class TranslationMemory
{
public:
    struct Limits
    {
        std::size_t max_entries = 200'000;
        std::uintmax_t max_bytes = 100ULL * 1024 * 1024;
    };

    // Opens or creates `file` (and its folder). `warning` receives one line when the file had to
    // be moved aside or could not be opened at all; the memory is then fresh or off.
    static std::shared_ptr<TranslationMemory> open(const std::filesystem::path& file,
                                                   std::string* warning, Limits limits);
    static std::shared_ptr<TranslationMemory> open(const std::filesystem::path& file,
                                                   std::string* warning)
    {
        return open(file, warning, Limits{});
    }
    ~TranslationMemory();
    TranslationMemory(const TranslationMemory&) = delete;
    TranslationMemory& operator=(const TranslationMemory&) = delete;

    // The stored translations of those `texts` that are known for `target`, and their use is
    // noted for pruning.
    [[nodiscard]] std::unordered_map<std::string, std::string>
    find(const std::vector<std::string>& texts, std::string_view target);

    // Stores answers in one transaction.
    void store(const std::vector<std::pair<std::string, std::string>>& answers,
               std::string_view target);

    [[nodiscard]] std::size_t entry_count();
    [[nodiscard]] bool working() const { return db_ != nullptr; }
    // The one warning of a failure after opening; empty while all is well.
    [[nodiscard]] std::string take_warning();

    // Texts answered from memory since the last reset, for the run's log.
    std::atomic<std::size_t> hits{0};
    std::atomic<std::size_t> lookups{0};

private:
    explicit TranslationMemory(sqlite3* db, Limits limits) : db_(db), limits_(limits) {}
    void fail(const std::string& what);
    void prune();

    std::mutex mutex_;
    sqlite3* db_;
    Limits limits_;
    std::string warning_;
};

// Where the memory lives: beside the settings file, unless VELMORO_MEMORY=off.
[[nodiscard]] std::optional<std::filesystem::path>
memory_file_from_environment(const std::filesystem::path& settings_dir);

} // namespace memory
