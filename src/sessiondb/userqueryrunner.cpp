/*
 * Runs user queries on a thread of its own and hands the results to the owner's thread. The public
 * methods post jobs to a queue under a mutex; Work takes them one by one and alone uses the open
 * query. Each run has a number, and `current_` holds the newest: the worker drops jobs and rows of
 * older runs, and Deliver drops their results on arrival. A long statement is ended through the
 * connection's interrupt and its stop check, both of which act while the worker is busy.
 */
#include "sessiondb/userqueryrunner.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

const QString UserQueryRunner::CancelledMessage = QStringLiteral("Query cancelled.");

namespace {

QString Megabytes(qint64 bytes)
{
    // Whole megabytes, rounded down: 4194303 bytes give "3 MB".
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

// What a value read takes in memory: a text as UTF-16, a blob as its bytes.
qint64 ValueBytes(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        // The type was tested just above, so the value is looked at in place without copying it. A
        // text of 10 characters counts as 20 bytes plus the variant.
        return qint64(sizeof(QVariant)) + 2 * qint64(static_cast<const QString*>(value.constData())->size());
    case QMetaType::QByteArray:
        return qint64(sizeof(QVariant)) + qint64(static_cast<const QByteArray*>(value.constData())->size());
    default:
        return qint64(sizeof(QVariant));
    }
}

const QString RowTooLargeMessage = QStringLiteral("A row of the query takes more than %1, the most a page of rows "
                                                  "may take: nothing more of the query is read.");

} // namespace

QString UserQueryRunner::FailureText(const SqlError& error)
{
    // The low byte is SQLite's primary result code; extended codes keep their detail above it, so
    // 266 (a read error) is treated as 10.
    switch (error.code() & 0xFF) {
    case SQLITE_INTERRUPT:
        return CancelledMessage;
    case SQLITE_TOOBIG:
        return QStringLiteral("A value of the query is larger than %1, the most a value may take here (%2).")
            .arg(Megabytes(UserSqlConnection::MaxValueBytes), error.text());
    case SQLITE_NOMEM:
        return QStringLiteral("The query needs more memory than there is (%1).").arg(error.text());
    default:
        return error.text();
    }
}

UserQueryRunner::UserQueryRunner(QObject* parent) : QObject(parent)
{
    // A statement of a run that was replaced, stopped or cancelled stops at its next check, also
    // when the request came just before it started.
    connection_.setStopCheck([this] {
        const quint64 run = queryRun_.load();
        return run != current_.load() || run == cancelled_.load();
    });
    // Started last, because the worker may use the connection and its stop check at once.
    thread_ = std::thread([this] { Work(); });
}

UserQueryRunner::~UserQueryRunner()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. The interrupt then ends a statement in progress, and the join keeps the
        // members alive until the worker is done with them.
        quit_ = true;
        jobs_.clear();
    }
    connection_.interrupt();
    wake_.notify_all();
    thread_.join();
}

void UserQueryRunner::Post(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void UserQueryRunner::Start(const QString& fileName, quint64 generation, const QString& sql, int firstRows,
                            std::vector<UserSqlTable> tables)
{
    // The new number is published before the interrupt, so the old run already counts as replaced
    // when its statement stops.
    const quint64 run = current_.load() + 1;
    current_.store(run);
    running_ = true;
    {
        // Work of the runs before is of no use now.
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.clear();
    }
    connection_.interrupt();
    Job job;
    job.kind = Job::Kind::Start;
    job.run = run;
    job.fileName = fileName;
    job.generation = generation;
    job.sql = sql;
    job.rows = firstRows;
    job.tables = std::move(tables);
    Post(std::move(job));
}

void UserQueryRunner::Fetch(int rows)
{
    if (!running_)
        return;
    Job job;
    job.kind = Job::Kind::Fetch;
    job.run = current_.load();
    job.rows = rows;
    Post(std::move(job));
}

void UserQueryRunner::Stop()
{
    // Stopping uses up a number: with run 4 current, this makes it 5 and the next start is 6.
    // Results of run 4 still queued for the owner's thread are dropped.
    const quint64 run = current_.load() + 1; // no run of this number starts: nothing more is said
    current_.store(run);
    running_ = false;
    connection_.interrupt();
    Job job;
    job.kind = Job::Kind::Stop;
    job.run = run;
    Post(std::move(job));
}

void UserQueryRunner::Cancel()
{
    if (!running_)
        return;
    // A statement in progress fails by the interrupt or the stop check and reports the cancel
    // itself. A query resting between two pages has nothing to interrupt, so the job posted below
    // reports it. `running_` stays true until that report arrives.
    cancelled_.store(current_.load());
    connection_.interrupt();
    Job job;
    job.kind = Job::Kind::Cancel;
    job.run = current_.load();
    Post(std::move(job));
}

void UserQueryRunner::Deliver(quint64 run, std::function<void()> emitter)
{
    QMetaObject::invokeMethod(
        this,
        [this, run, emitter = std::move(emitter)] {
            // Tested on delivery, not on posting, because a start or stop can come while the call
            // waits in the event queue.
            if (run != current_.load())
                return;
            emitter();
        },
        Qt::QueuedConnection);
}

void UserQueryRunner::Work()
{
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (quit_)
                break;
            // The job is taken out under the lock and handled without it, so the owner's thread
            // can post while a query runs.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        switch (job.kind) {
        case Job::Kind::Start:
            query_.reset();
            if (job.run == current_.load())
                RunStart(job);
            break;
        case Job::Kind::Fetch:
            // A fetch may outlive its query, when that ended, failed or was replaced; it is then
            // dropped without a signal.
            if (query_ && queryRun_ == job.run)
                ReadRows(job.run, job.rows);
            break;
        case Job::Kind::Stop:
            query_.reset();
            break;
        case Job::Kind::Cancel:
            if (query_ && queryRun_ == job.run) {
                query_.reset();
                Deliver(job.run, [this] {
                    running_ = false;
                    emit Failed(CancelledMessage, true);
                });
            }
            break;
        }
    }
    // The statement ends before the connection it belongs to is closed.
    query_.reset();
    connection_.close();
}

void UserQueryRunner::RunStart(Job& job)
{
    const quint64 run = job.run;
    // Set before the connection is used: the stop check compares this number with the current one
    // and would otherwise stop the new run as an old one.
    queryRun_.store(run);
    try {
        // The connection is kept between runs; another file, or the same name with another
        // generation, opens it again.
        if (!connection_.isOpen() || connection_.fileName() != job.fileName || openedGeneration_ != job.generation) {
            connection_.close();
            connection_.open(job.fileName);
            openedGeneration_ = job.generation;
        }
        for (const UserSqlTable& table : job.tables)
            connection_.shareTable(table);
        query_ = connection_.prepareUser(job.sql);
    } catch (const SqlError& e) {
        query_.reset();
        Fail(run, FailureText(e), (e.code() & 0xFF) == SQLITE_INTERRUPT);
        return;
    } catch (const std::bad_alloc&) {
        query_.reset();
        Fail(run, QStringLiteral("The query needs more memory than there is."), false);
        return;
    } catch (const std::exception& e) {
        query_.reset();
        Fail(run, QString::fromLocal8Bit(e.what()), false);
        return;
    }
    // Columns and types are copied into the call, since the worker may have dropped the query by
    // the time it runs. It is queued before the first page, so Started comes before RowsRead.
    Deliver(run, [this, columns = query_->Columns, types = query_->DeclaredTypes] { emit Started(columns, types); });
    ReadRows(run, job.rows);
}

void UserQueryRunner::Fail(quint64 run, const QString& message, bool cancelled)
{
    Deliver(run, [this, message, cancelled] {
        // Cleared before the signal, so a slot that starts another query from it is not
        // overwritten.
        running_ = false;
        emit Failed(message, cancelled);
    });
}

// Reads the next page from where the last one ended. The page closes at the asked number of rows,
// at the byte limit or at the end of the query; a failure delivers no part of it.
void UserQueryRunner::ReadRows(quint64 run, int rows)
{
    std::vector<QVariantList> read;
    bool atEnd = false;
    bool full = false;
    // Whatever a read throws ends this run alone: the thread, the program and the feed go on.
    try {
        SqlStatement& statement = query_->Statement;
        const int columns = statement.columnCount();
        // A hint only: 10000 asked rows reserve 4096 and the rest grow as they come, while a
        // negative number reserves none.
        read.reserve(size_t(std::max(0, std::min(rows, 4096))));
        qint64 pageBytes = 0;
        while (int(read.size()) < rows) {
            // Another run replaced this one: its rows are of no use.
            if (run != current_.load()) {
                query_.reset();
                return;
            }
            if (!statement.step()) {
                atEnd = true;
                break;
            }
            QVariantList row;
            row.reserve(columns);
            qint64 rowBytes = 0;
            for (int column = 0; column < columns; ++column) {
                row.append(statement.value(column));
                rowBytes += ValueBytes(row.constLast());
                // Tested after every value, so the remaining columns of an oversized row are not
                // read.
                if (rowBytes > PageBytes) {
                    query_.reset();
                    Fail(run, RowTooLargeMessage.arg(Megabytes(PageBytes)), false);
                    return;
                }
            }
            read.push_back(std::move(row));
            pageBytes += rowBytes;
            if (pageBytes >= PageBytes) {
                // True only when bytes cut the page short: of 500 asked rows, a limit reached at
                // row 120 sets it, one reached at row 500 does not. The query stays open, and the
                // next fetch goes on behind this row.
                full = int(read.size()) < rows;
                break;
            }
        }
    } catch (const SqlError& failure) {
        const SqlError e = connection_.explain(failure);
        query_.reset();
        Fail(run, FailureText(e), (e.code() & 0xFF) == SQLITE_INTERRUPT);
        return;
    } catch (const std::bad_alloc&) {
        query_.reset();
        // Gives the rows' memory back before the message is built.
        read = {};
        Fail(run, QStringLiteral("The query's rows need more memory than there is: nothing more of it is read."),
             false);
        return;
    } catch (const std::exception& e) {
        query_.reset();
        read = {};
        Fail(run, QString::fromLocal8Bit(e.what()), false);
        return;
    }
    if (atEnd)
        query_.reset(); // the read it held ends here
    Deliver(run, [this, read = std::move(read), atEnd, full] {
        if (atEnd)
            running_ = false;
        emit RowsRead(read, atEnd, full);
    });
}
