#pragma once

// The session database the drains' rows go to, wrapped in one transaction. A drain that opens
// another database (a new session, a new track) goes on in a transaction on the new one. The
// transaction's writes and its commit are queued to the connection's database thread, which
// stores them while the decoder goes on (a queued write that fails is thrown by the commit of
// the next drain).
//
// The slices of one backlog share a transaction (the input loop keeps it open between them for
// up to a second): SQLite writes each changed page of the tables and indexes once per commit, and
// the database thread, which sets the pace of a backlog, stores it faster in fewer commits.

#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <cstdint>
#include <optional>

class DrainTransaction
{
public:
    DrainTransaction(TTallyrig& rig, RaceModel& model) : rig_(rig), model_(model) { Renew(); }
    ~DrainTransaction()
    {
        batch_.reset();
        QueueWrites(false);
    }
    DrainTransaction(const DrainTransaction&) = delete;
    DrainTransaction& operator=(const DrainTransaction&) = delete;

    // Whether the transaction is on the database now in use (Renew has nothing to do).
    bool Current() const
    {
        const SessionDatabase* database = rig_.Database ? rig_.Database : model_.Database;
        const SqlDatabase* sql = database ? &database->Session : nullptr;
        return sql == database_ && (!sql || sql->generation() == generation_);
    }

    // Begins a transaction on the database now in use when it is not the one begun on.
    void Renew()
    {
        if (Current())
            return;
        SessionDatabase* database = rig_.Database ? rig_.Database : model_.Database;
        SqlDatabase* sql = database ? &database->Session : nullptr;
        batch_.reset();
        QueueWrites(false);
        database_ = sql;
        generation_ = sql ? sql->generation() : 0;
        if (sql) {
            QueueWrites(true);
            batch_.emplace(*sql);
        }
    }

    // Commits what the drains wrote; a failure is thrown (the rows stay written).
    void Commit()
    {
        try {
            if (batch_)
                batch_->commit();
        } catch (...) {
            batch_.reset();
            QueueWrites(false);
            throw;
        }
        batch_.reset();
        QueueWrites(false);
    }

    // Whether a transaction level of another owner is open inside this one (it must end first).
    bool Nested() const { return batch_ && Current() && database_ && database_->transactionDepth() > 1; }

    // Lets go of a transaction whose database is no longer the one in use without touching that
    // database (it may be gone; closing it has committed what it held).
    void Forget()
    {
        if (batch_)
            batch_->release();
        batch_.reset();
        database_ = nullptr;
    }

private:
    void QueueWrites(bool queue)
    {
        if (database_ && database_->isOpen() && database_->generation() == generation_)
            database_->setDeferredWrites(queue);
    }

    TTallyrig& rig_;
    RaceModel& model_;
    SqlDatabase* database_ = nullptr;
    uint64_t generation_ = 0;
    std::optional<SqlBatch> batch_;
};
