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
    std::string_view view(int column) const
    {
        const auto* p = sqlite3_column_text(stmt_, column);
        return {reinterpret_cast<const char*>(p),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    std::string text(int column) const { return std::string(view(column)); }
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

// Reads every page: damage inside a table is found now, not as a failed look-up later.
void check_every_page(sqlite3* db)
{
    Statement check(db, "PRAGMA quick_check");
    if (!check.step())
        throw SqlError{SQLITE_CORRUPT, "the integrity check gave no answer"};
    if (const std::string verdict = check.text(0); verdict != "ok")
        throw SqlError{SQLITE_CORRUPT, "database disk image is malformed (" + verdict + ")"};
}

sqlite3* open_checked(const fs::path& file, bool read_only)
{
    sqlite3* db = nullptr;
    // Read-only is a connection that may not write: opened read-write so that the last one to
    // close still tidies the journal files away, as with any other.
    const int flags = SQLITE_OPEN_READWRITE | (read_only ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(text::path_to_utf8(file).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SqlError error{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close(db);
        throw error;
    }
    try {
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        if (read_only) {
            exec(db, "PRAGMA query_only=1");
        } else {
            // Switching a new file to WAL takes a lock the busy handler does not always wait for.
            for (int attempt = 0;; ++attempt) {
                const int done = sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr);
                if ((done & 0xFF) != SQLITE_BUSY || attempt == 100) {
                    check(db, done);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        // The file may be opened for reading only (write-protected) without any error yet.
        if (!read_only && sqlite3_db_readonly(db, "main") == 1)
            throw SqlError{SQLITE_READONLY, "attempt to write a readonly database"};
        check_every_page(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

// True when no other connection has the file open. In WAL mode every open connection holds a
// shared lock on the database file for as long as it is open, so an exclusive lock can be had
// only by the one who is alone with it.
bool nobody_else_has_it(const fs::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(text::path_to_utf8(file).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        std::error_code ec;
        return fs::exists(file, ec);
    }
    bool alone = false;
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK &&
        handle != nullptr && handle->pMethods != nullptr) {
        if (handle->pMethods->xLock(handle, SQLITE_LOCK_SHARED) == SQLITE_OK) {
            alone = handle->pMethods->xLock(handle, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK;
            handle->pMethods->xUnlock(handle, SQLITE_LOCK_NONE);
        }
    }
    sqlite3_close(db);
    return alone;
}

long long now_seconds()
{
    return static_cast<long long>(std::time(nullptr));
}

std::string off_line(const std::string& why, const fs::path& file)
{
    return "Translation memory off for this run: " + why + ": " + text::path_to_utf8(file);
}

// A damaged file moved aside and a new one opened in its place; none while another program
// still has the damaged one open, since moving it would pull it from under that program.
sqlite3* replace_damaged(const fs::path& file, const std::string& damage, std::string& line)
{
    if (!nobody_else_has_it(file)) {
        line = "Translation memory is damaged (" + damage +
               ") and another program has it open; off for this run: " + text::path_to_utf8(file);
        return nullptr;
    }
    std::error_code ec;
    fs::path aside = file;
    aside += ".corrupt-" + std::to_string(now_seconds());
    fs::rename(file, aside, ec);
    for (const char* tail : {"-wal", "-shm"}) {
        fs::path side = file;
        side += tail;
        fs::remove(side, ec);
    }
    try {
        sqlite3* db = open_checked(file, false);
        line = "Translation memory was damaged (" + damage + "); moved aside as " +
               text::path_to_utf8(aside.filename()) + ", a new one is started";
        return db;
    } catch (const SqlError& second) {
        line = off_line(second.message, file);
        return nullptr;
    }
}

} // namespace

std::shared_ptr<TranslationMemory> TranslationMemory::open(const fs::path& file,
                                                           std::string* warning, Limits limits)
{
    std::string line;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    bool read_only = false;
    try {
        db = open_checked(file, false);
    } catch (const SqlError& first) {
        if (is_damage(first.code)) {
            db = replace_damaged(file, first.message, line);
        } else if ((first.code & 0xFF) == SQLITE_READONLY) {
            // A file the user may read but not write still answers; it only learns nothing.
            try {
                db = open_checked(file, true);
                read_only = true;
                line = "Translation memory is read-only: answers come from it, new answers are "
                       "not kept: " +
                       text::path_to_utf8(file);
            } catch (const SqlError& second) {
                line = off_line(second.message, file);
            }
        } else {
            line = off_line(first.message, file);
        }
    }
    if (warning != nullptr)
        *warning = line;
    std::shared_ptr<TranslationMemory> memory(new TranslationMemory(db, file, read_only, limits));
    memory->prune();
    return memory;
}

std::shared_ptr<TranslationMemory> TranslationMemory::open_read_only(const fs::path& file,
                                                                     std::string* warning)
{
    sqlite3* db = nullptr;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
        try {
            db = open_checked(file, true);
        } catch (const SqlError& e) {
            if (warning != nullptr)
                *warning = off_line(e.message, file);
        }
    }
    return std::shared_ptr<TranslationMemory>(new TranslationMemory(db, file, true, Limits{}));
}

TranslationMemory::~TranslationMemory()
{
    sqlite3_close(db_);
}

void TranslationMemory::fail(int code, const std::string& what)
{
    if (db_ == nullptr)
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    if (is_damage(code) && !read_only_)
        db_ = replace_damaged(file_, what, warning_);
    else
        warning_ = off_line(what, file_);
}

std::string TranslationMemory::take_warning()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(warning_, {});
}

void TranslationMemory::prune()
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr || read_only_)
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
        fail(e.code, e.message);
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
        // One read transaction: a consistent view, and no write lock for anyone to wait on.
        exec(db_, "BEGIN");
        Statement select(db_,
                         "SELECT translation FROM translations WHERE target = ? AND source = ?");
        std::unordered_set<std::string_view> asked;
        for (const auto& t : texts) {
            if (!asked.insert(t).second)
                continue;
            select.bind(1, target).bind(2, t);
            if (select.step())
                out.emplace(t, select.text(0));
            select.reset();
        }
        exec(db_, "COMMIT");
        lookups += asked.size();
        hits += out.size();
    } catch (const SqlError& e) {
        fail(e.code, e.message);
        out.clear();
    }
    return out;
}

std::vector<bool> TranslationMemory::knows(const std::vector<std::string>& texts,
                                           std::string_view target)
{
    std::vector<bool> out(texts.size(), false);
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr)
        return out;
    const std::hash<std::string_view> hash;
    if (!hashed_valid_ || hashed_target_ != target) {
        hashed_.clear();
        try {
            Statement all(db_, "SELECT source FROM translations WHERE target = ?");
            all.bind(1, target);
            while (all.step())
                hashed_.insert(hash(all.view(0)));
        } catch (const SqlError& e) {
            fail(e.code, e.message);
            hashed_.clear();
            return out;
        }
        hashed_target_ = std::string(target);
        hashed_valid_ = true;
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        out[i] = hashed_.contains(hash(texts[i]));
    return out;
}

void TranslationMemory::note_used(const std::vector<std::string>& texts, std::string_view target)
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr || read_only_ || texts.empty())
        return;
    try {
        exec(db_, "BEGIN IMMEDIATE");
        Statement touch(db_, "UPDATE translations SET used = ? WHERE target = ? AND source = ?");
        const long long now = now_seconds();
        for (const auto& t : texts) {
            touch.bind(1, now).bind(2, target).bind(3, t);
            touch.step();
            touch.reset();
        }
        exec(db_, "COMMIT");
    } catch (const SqlError& e) {
        fail(e.code, e.message);
    }
}

void TranslationMemory::store(const std::vector<std::pair<std::string, std::string>>& answers,
                              std::string_view target)
{
    const std::lock_guard lock(mutex_);
    if (db_ == nullptr || read_only_ || answers.empty())
        return;
    hashed_valid_ = false;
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
        fail(e.code, e.message);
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
        fail(e.code, e.message);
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
