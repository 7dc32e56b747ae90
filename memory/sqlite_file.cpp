#include "memory/sqlite_file.h"

#include "text/unicode.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <thread>

namespace memory::sqlite {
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

// Reads every page: damage inside a table is found now, not as a failed look-up later.
void check_every_page(sqlite3* db)
{
    Statement check(db, "PRAGMA quick_check");
    if (!check.step())
        throw SqlError{SQLITE_CORRUPT, "the integrity check gave no answer"};
    if (const std::string verdict = check.text(0); verdict != "ok")
        throw SqlError{SQLITE_CORRUPT, "database disk image is malformed (" + verdict + ")"};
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

} // namespace

bool is_damage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

namespace {

// As open_checked, without the read-only fallback.
sqlite3* open_checked_as_is(const fs::path& file, bool read_only)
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

// "file:/path/memory.sqlite3?immutable=1": a file read as it stands, with no lock or journal of
// its own, which a folder that cannot be written cannot hold.
std::string immutable_uri(const fs::path& file)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    const std::u8string generic = file.generic_u8string();
    const std::string path(generic.begin(), generic.end());
    std::string out = path.starts_with('/') ? "file:" : "file:/";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) != 0 || ch == '/' || ch == '.' || ch == '-' || ch == '_' || ch == '~' ||
            ch == ':') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return out + "?immutable=1";
}

sqlite3* open_immutable(const fs::path& file)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(immutable_uri(file).c_str(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw SqlError{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        exec(db, "PRAGMA query_only=1");
        check_every_page(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

} // namespace

sqlite3* open_checked(const fs::path& file, bool read_only)
{
    if (read_only) {
        try {
            return open_checked_as_is(file, true);
        } catch (const SqlError& e) {
            if (is_damage(e.code))
                throw;
            // A write-ahead log needs its shared-memory file beside the database: a folder that
            // cannot be written cannot hold one, yet the file can still be read.
            return open_immutable(file);
        }
    }
    return open_checked_as_is(file, false);
}

long long now_seconds()
{
    return static_cast<long long>(std::time(nullptr));
}

std::string off_line(const std::string& why, const fs::path& file)
{
    return "Translation memory off for this run: " + why + ": " + text::path_to_utf8(file);
}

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

} // namespace memory::sqlite
