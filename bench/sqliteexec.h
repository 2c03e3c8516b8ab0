#pragma once

// SQL text run on a bare SQLite connection, for the benchmarks that measure SQLite alone.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

// Runs the statements; a failure throws with SQLite's message and the SQL.
inline void SqliteExec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text + ": " + sql);
    }
}

// Prepares one statement; a failure throws with SQLite's message and the SQL.
inline sqlite3_stmt* SqlitePrepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + ": " + sql);
    return q;
}

// Takes every value of the statement's current row by its type, as a reader that keeps them would
// (no copy of a text); the sum keeps the reads from being left out.
inline int64_t SqliteTakeRow(sqlite3_stmt* q)
{
    int64_t sum = 0;
    for (int c = 0, columns = sqlite3_column_count(q); c < columns; ++c)
        switch (sqlite3_column_type(q, c)) {
        case SQLITE_INTEGER:
            sum += sqlite3_column_int64(q, c);
            break;
        case SQLITE_FLOAT:
            sum += int64_t(sqlite3_column_double(q, c));
            break;
        case SQLITE_TEXT:
            sum += sqlite3_column_bytes(q, c);
            break;
        default:
            break;
        }
    return sum;
}
