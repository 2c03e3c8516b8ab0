#pragma once

// SQL text run on a bare SQLite connection, for the benchmarks that measure SQLite alone.

#include <sqlite3.h>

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
