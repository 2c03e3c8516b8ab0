#pragma once

// Runs a query the user typed on a thread of its own, on a UserSqlConnection to the session
// database file: the caller (a window, on the main thread) never waits for it and takes no lock,
// so a long query leaves the feed and the windows running. Rows come in pages as the caller asks
// for them; between pages the statement stays open (its read sees the rows of its start) until
// the rows end, the caller stops it or a new query replaces it. Cancel() stops a running
// statement at once (sqlite3_interrupt).
//
// The signals are emitted on the thread that owns the runner, and only for the latest run: a
// replaced run says nothing more.

#include "sessiondb/usersql.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class UserQueryRunner : public QObject
{
    Q_OBJECT

public:
    explicit UserQueryRunner(QObject* parent = nullptr);
    // Stops the running statement and waits for the thread.
    ~UserQueryRunner() override;

    // Runs `sql` on the database file (opened again when `fileName` or `generation` differs from
    // the last run's: the program made the file anew), its first `firstRows` rows read at once.
    // `tables` are copied into the connection first (UserSqlConnection::shareTable). The run before
    // is stopped.
    void Start(const QString& fileName, quint64 generation, const QString& sql, int firstRows,
               std::vector<UserSqlTable> tables = {});
    // Reads the next `rows` rows of the current run.
    void Fetch(int rows);
    // Stops the current run quietly: its statement ends (the read it held ends with it).
    void Stop();
    // Stops the current run; it ends with Failed(CancelledMessage, true).
    void Cancel();
    // A run was started and has neither ended nor been stopped.
    bool Running() const { return running_; }

    static const QString CancelledMessage;
    // The most the values of one page of rows may take: a page ends at the row that reaches it
    // (the next page goes on from there), and a single row larger than it fails the run.
    static constexpr qint64 PageBytes = qint64(64) << 20;
    // The reason of a failed run as the user reads it: what was too large, or the refusal.
    static QString FailureText(const SqlError& error);

signals:
    // The run's statement was prepared: the names and declared types of its columns.
    void Started(const QStringList& columns, const QStringList& declaredTypes);
    // Rows read; `atEnd` when the statement has no more (the run has ended); `full` when the page
    // ended early at PageBytes (fewer rows than asked for, more to come).
    void RowsRead(const std::vector<QVariantList>& rows, bool atEnd, bool full);
    // The run ended without its rows: refused, failed, or cancelled.
    void Failed(const QString& message, bool cancelled);

private:
    struct Job
    {
        enum class Kind { Start, Fetch, Stop, Cancel } kind = Kind::Fetch;
        quint64 run = 0;
        QString fileName;
        quint64 generation = 0;
        QString sql;
        int rows = 0;
        std::vector<UserSqlTable> tables;
    };
    void Post(Job job);
    void Work();
    // Runs on the worker thread.
    void RunStart(Job& job);
    void ReadRows(quint64 run, int rows);
    void Deliver(quint64 run, std::function<void()> emitter);
    void Fail(quint64 run, const QString& message, bool cancelled);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool quit_ = false;
    std::atomic<quint64> current_{0};
    std::atomic<quint64> cancelled_{0}; // the run Cancel() asked to stop
    bool running_ = false;              // main thread only

    // Worker thread only (interrupt() is safe from the owner's thread).
    UserSqlConnection connection_;
    quint64 openedGeneration_ = 0;
    std::optional<UserSqlQuery> query_;
    std::atomic<quint64> queryRun_{0}; // the run whose statement the worker runs

    std::thread thread_; // last: it starts once everything it uses is made
};
