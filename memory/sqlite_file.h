#pragma once

// The translation memory's SQLite file: calls that throw, statements, and opening a file with
// every page checked, a damaged one moved aside.
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace memory::sqlite {

// A failed SQLite call; `code` tells a damaged file from a busy or missing one.
struct SqlError
{
    int code;
    std::string message;
};

inline void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw SqlError{rc, sqlite3_errmsg(db)};
}

inline void exec(sqlite3* db, const char* sql)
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

// Whether a failure's code says the file is damaged (not busy, missing or read-only).
[[nodiscard]] bool is_damage(int code);

// Opens `file` and checks every page: read-only opens a connection that may not write; else the
// file and its table are created when missing. Throws SqlError.
[[nodiscard]] sqlite3* open_checked(const std::filesystem::path& file, bool read_only);

[[nodiscard]] long long now_seconds();

// "Translation memory off for this run: {why}: {file}".
[[nodiscard]] std::string off_line(const std::string& why, const std::filesystem::path& file);

// A damaged file moved aside and a new one opened in its place; none while another program
// still has the damaged one open, since moving it would pull it from under that program. `line`
// says which happened.
[[nodiscard]] sqlite3* replace_damaged(const std::filesystem::path& file, const std::string& damage,
                                       std::string& line);

} // namespace memory::sqlite
