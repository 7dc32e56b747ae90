#include "memory/translation_memory.h"

#include "text/unicode.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <thread>
#include <unordered_set>

namespace memory {
namespace fs = std::filesystem;

namespace {

constexpr int BUSY_TIMEOUT_MS = 10'000;

const char* const SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS translations(target TEXT NOT NULL, source TEXT NOT NULL, "
    "translation TEXT NOT NULL, used INTEGER NOT NULL, PRIMARY KEY(target, source)) "
    "WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS translations_by_use ON translations(used);";

// A failed SQLite call; `code` tells a damaged file from a busy or missing one.
struct SqlError
{
    int code;
    std::string message;
};

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw SqlError{rc, sqlite3_errmsg(db)};
}

void exec(sqlite3* db, const char* sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

class Statement
{
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::string_view s)
    {
        check(db_,
              sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, long long v)
    {
        check(db_, sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    // True while a row is there.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        check(db_, rc);
        return rc == SQLITE_ROW;
    }
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::string text(int column) const
    {
        const auto* p = sqlite3_column_text(stmt_, column);
        return {reinterpret_cast<const char*>(p),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    long long integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

bool is_damage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

sqlite3* open_checked(const fs::path& file)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(text::path_to_utf8(file).c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        SqlError error{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close(db);
        throw error;
    }
    try {
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        // Switching a new file to WAL takes a lock the busy handler does not always wait for.
        for (int attempt = 0;; ++attempt) {
            const int done = sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr);
            if ((done & 0xFF) != SQLITE_BUSY || attempt == 100) {
                check(db, done);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Statement count(db, "SELECT count(*) FROM translations");
        (void)count.step();
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

long long now_seconds()
{
    return static_cast<long long>(std::time(nullptr));
}

} // namespace

std::shared_ptr<TranslationMemory> TranslationMemory::open(const fs::path& file,
                                                           std::string* warning, Limits limits)
{
    const auto say = [&](const std::string& line) {
        if (warning != nullptr)
            *warning = line;
    };
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    try {
        db = open_checked(file);
    } catch (const SqlError& first) {
        if (!is_damage(first.code)) {
            say("Translation memory off for this run: " + first.message + ": " +
                text::path_to_utf8(file));
            return std::shared_ptr<TranslationMemory>(new TranslationMemory(nullptr, limits));
        }
        fs::path aside = file;
        aside += ".corrupt-" + std::to_string(now_seconds());
        fs::rename(file, aside, ec);
        for (const char* tail : {"-wal", "-shm"}) {
            fs::path side = file;
            side += tail;
            fs::remove(side, ec);
        }
        try {
            db = open_checked(file);
            say("Translation memory was damaged (" + first.message + "); moved aside as " +
                text::path_to_utf8(aside.filename()) + ", a new one is started");
        } catch (const SqlError& second) {
            say("Translation memory off for this run: " + second.message + ": " +
                text::path_to_utf8(file));
            return std::shared_ptr<TranslationMemory>(new TranslationMemory(nullptr, limits));
        }
    }
    std::shared_ptr<TranslationMemory> memory(new TranslationMemory(db, limits));
    memory->prune();
    return memory;
}

TranslationMemory::~TranslationMemory()
{
    sqlite3_close(db_);
}

void TranslationMemory::fail(const std::string& what)
{
    if (db_ != nullptr) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
        warning_ = "Translation memory off for this run: " + what;
    }
}

std::string TranslationMemory::take_warning()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(warning_, {});
}

void TranslationMemory::prune()
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr)
        return;
    try {
        Statement count(db_, "SELECT count(*) FROM translations");
        count.step();
        const long long entries = count.integer(0);
        Statement pages(db_, "SELECT page_count * page_size FROM pragma_page_count(), "
                             "pragma_page_size()");
        pages.step();
        const auto bytes = static_cast<std::uintmax_t>(pages.integer(0));
        long long excess = entries - static_cast<long long>(limits_.max_entries);
        if (bytes > limits_.max_bytes)
            excess = std::max(excess, entries / 5);
        if (excess <= 0)
            return;
        // The oldest use goes first, down to nine tenths of the bound.
        excess += static_cast<long long>(limits_.max_entries / 10);
        Statement drop(db_, "DELETE FROM translations WHERE (target, source) IN (SELECT target, "
                            "source FROM translations ORDER BY used LIMIT ?)");
        drop.bind(1, excess).step();
        if (bytes > limits_.max_bytes)
            exec(db_, "VACUUM");
    } catch (const SqlError& e) {
        fail(e.message);
    }
}

std::unordered_map<std::string, std::string>
TranslationMemory::find(const std::vector<std::string>& texts, std::string_view target)
{
    std::unordered_map<std::string, std::string> out;
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr)
        return out;
    try {
        // Immediate: a read that turns into a write (the use stamps) would otherwise fail at
        // once, without waiting, when another program wrote in between.
        exec(db_, "BEGIN IMMEDIATE");
        Statement select(db_,
                         "SELECT translation FROM translations WHERE target = ? AND source = ?");
        Statement touch(db_, "UPDATE translations SET used = ? WHERE target = ? AND source = ?");
        const long long now = now_seconds();
        std::unordered_set<std::string_view> asked;
        for (const auto& t : texts) {
            if (!asked.insert(t).second)
                continue;
            select.bind(1, target).bind(2, t);
            if (select.step()) {
                out.emplace(t, select.text(0));
                touch.bind(1, now).bind(2, target).bind(3, t);
                touch.step();
                touch.reset();
            }
            select.reset();
        }
        exec(db_, "COMMIT");
        lookups += asked.size();
        hits += out.size();
    } catch (const SqlError& e) {
        fail(e.message);
        out.clear();
    }
    return out;
}

void TranslationMemory::store(const std::vector<std::pair<std::string, std::string>>& answers,
                              std::string_view target)
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr || answers.empty())
        return;
    try {
        exec(db_, "BEGIN IMMEDIATE");
        Statement insert(db_, "INSERT OR REPLACE INTO translations(target, source, translation, "
                              "used) VALUES(?, ?, ?, ?)");
        const long long now = now_seconds();
        for (const auto& [source, translation] : answers) {
            insert.bind(1, target).bind(2, source).bind(3, translation).bind(4, now);
            insert.step();
            insert.reset();
        }
        exec(db_, "COMMIT");
    } catch (const SqlError& e) {
        fail(e.message);
    }
}

std::size_t TranslationMemory::entry_count()
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr)
        return 0;
    try {
        Statement count(db_, "SELECT count(*) FROM translations");
        count.step();
        return static_cast<std::size_t>(count.integer(0));
    } catch (const SqlError& e) {
        fail(e.message);
        return 0;
    }
}

std::optional<fs::path> memory_file_from_environment(const fs::path& settings_dir)
{
    if (const char* v = std::getenv("VELMORO_MEMORY"); v != nullptr && std::string_view(v) == "off")
        return std::nullopt;
    return settings_dir / "memory.sqlite3";
}

} // namespace memory
