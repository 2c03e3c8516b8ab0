#include "sessiondb/sqltable.h"

#include "sessiondb/sqlite.h"

#include <sqlite3.h>

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

const QString kPrimaryIndex = QStringLiteral("Primary");

// Texts of the waiting rows found by where their characters are kept, at most.
constexpr size_t TextCacheSlots = 512;

// Rows a table keeps waiting before it writes the oldest half of them. Few enough that the half
// written at once, and all of them at the commit, fit in the database thread's write queue beside
// the writes a drain leaves there: queued, they do not hold up the caller until the thread has
// made room (the edits that follow a row come within a few rows of it).
constexpr size_t MaxWaitingRows = 2048;

// More distinct sets of changed columns than this share the statement that writes every column
// the caller set: the prepared statements of one table stay few.
constexpr qsizetype MaxUpdateStatements = 64;

bool AllAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The UTF-8 of `text` in `out`, whose buffer is reused from call to call: ASCII is copied in one
// pass, anything else converted.
void ToUtf8(QStringView text, QByteArray& out)
{
    const qsizetype size = text.size();
    if (out.size() != size)
        out.resize(size);
    char* bytes = out.data();
    const char16_t* chars = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] >= 0x80) {
            out = text.toUtf8();
            return;
        }
        bytes[i] = char(chars[i]);
    }
}

// A hash of a text's characters, eight bytes at a time (the texts of rows are short).
size_t HashOfText(QStringView text)
{
    const char* bytes = reinterpret_cast<const char*>(text.utf16());
    size_t size = size_t(text.size()) * 2;
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    uint64_t word = 0;
    for (; size >= 8; size -= 8, bytes += 8) {
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    if (size > 0) {
        word = 0;
        std::memcpy(&word, bytes, size);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return size_t(hash);
}

// The same characters (or the same text).
bool SameChars(const QString& a, const QString& b)
{
    return a.size() == b.size() &&
           (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * 2) == 0);
}

bool SameText(QStringView text, const QByteArray& utf8)
{
    if (AllAscii(text))
        return text.size() == utf8.size() && std::equal(text.begin(), text.end(), utf8.cbegin(),
                                                        [](QChar c, char b) { return c.unicode() == uchar(b); });
    return QString::fromUtf8(utf8) == text;
}

// Whether binding `value` would store exactly the stored value. Only a value of the same storage
// class and the same content counts as equal; where the column's type would convert it (a number
// into a text column, say) it counts as different and is written, which is what post() did before.
bool SameStoredValue(const QVariant& value, int storedType, int64_t integer, double real, const QByteArray& bytes)
{
    int64_t newInteger = 0;
    double newReal = 0;
    const int type = BoundValueClass(value, newInteger, newReal);
    if (type != storedType)
        return false;
    switch (type) {
    case SQLITE_INTEGER:
        return newInteger == integer;
    case SQLITE_FLOAT:
        return std::memcmp(&newReal, &real, sizeof real) == 0;
    case SQLITE_TEXT:
        if (value.typeId() == QMetaType::QString)
            return SameText(*static_cast<const QString*>(value.constData()), bytes);
        return SameText(QString::fromLatin1(value.toByteArray()), bytes);
    default:
        return true; // both null
    }
}

// A value as a key hash sees it: its SQLite type and its integer, real or text bytes.
struct LocateKeyValue
{
    int type = SQLITE_NULL;
    int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    qsizetype size = 0;
};

uint64_t MixKeyHash(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

// Folds one value into a key hash. Values SQLite compares as equal hash alike: a real that is an
// integer hashes as that integer (an integer column may hold -2^63 as a real, say).
uint64_t AddKeyValue(uint64_t hash, const LocateKeyValue& v)
{
    int type = v.type;
    int64_t integer = v.integer;
    if (type == SQLITE_FLOAT && v.real >= -9223372036854775808.0 && v.real < 9223372036854775808.0 &&
        double(int64_t(v.real)) == v.real) {
        type = SQLITE_INTEGER;
        integer = int64_t(v.real);
    }
    hash = MixKeyHash(hash, uint64_t(type));
    switch (type) {
    case SQLITE_INTEGER:
        return MixKeyHash(hash, uint64_t(integer));
    case SQLITE_FLOAT: {
        uint64_t bits = 0;
        std::memcpy(&bits, &v.real, sizeof bits);
        return MixKeyHash(hash, bits);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        uint64_t bytes = 0xCBF29CE484222325ull; // FNV-1a
        for (qsizetype i = 0; i < v.size; ++i)
            bytes = (bytes ^ uchar(v.bytes[i])) * 0x100000001B3ull;
        return MixKeyHash(hash, bytes ^ uint64_t(v.size));
    }
    default:
        return hash;
    }
}

// Whether SQLite's IS finds the two values equal, for the values a locate without SQL compares
// (texts of binary collation, integers, nulls); other types count as different.
bool SameKeyValue(const LocateKeyValue& a, const LocateKeyValue& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return a.integer == b.integer;
    case SQLITE_TEXT:
        return a.size == b.size && std::memcmp(a.bytes, b.bytes, size_t(a.size)) == 0;
    default:
        return false;
    }
}

// The integer SQLite makes of a real (sqlite3RealToI64: saturated at the ends).
int64_t RealToInteger(double real)
{
    if (real <= -9223372036854775808.0)
        return INT64_MIN;
    if (real >= 9223372036854775807.0)
        return INT64_MAX;
    return int64_t(real);
}

// Marks the statements a table handle prepares for itself while it lives: they do not make the
// handle forget what it knows of its table.
class OwnSqlScope
{
public:
    explicit OwnSqlScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~OwnSqlScope() { flag_ = was_; }
    OwnSqlScope(const OwnSqlScope&) = delete;
    OwnSqlScope& operator=(const OwnSqlScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

// Keys a block of 256 bits of a key filter holds: about one key in half a million that is not
// there seems to be. With 8 a block it was one in twenty thousand, and the section-time message
// looks for a key of the drain's waiting rows about once a line, so a day-long race read the file
// a hundred times, each read waiting for every queued write first.
constexpr size_t KeysPerFilterBlock = 4;

// Rows whose values a handle keeps from its locates, at most.
constexpr size_t MaxKnownRows = 4096;
// A table of at most this many rows (by its largest row number) is read whole for a new locate plan.
constexpr size_t SmallTableRows = 1024;
// Queued rows kept at most (the older half goes beyond), and the texts their pool may hold.
constexpr size_t MaxQueuedRows = 16384;
constexpr size_t MaxPooledTexts = 65536;

template <class Stored> LocateKeyValue KeyValueOf(const Stored& v)
{
    return {v.type, v.integer, v.real, v.bytes.constData(), v.bytes.size()};
}

// Whether a table's CREATE text leaves every change of its rows to statements that name it and
// every unset column null: no defaults, generated columns, collations, foreign keys or conflict
// clauses.
bool PlainTableSql(const QByteArray& sql)
{
    if (sql.isEmpty())
        return false;
    for (const char* word : {"DEFAULT", "COLLATE", "REFERENCES", "GENERATED", "AS", "CONFLICT", "WITHOUT", "CHECK"})
        if (SqlTextHasWord(sql, word))
            return false;
    return true;
}

// A text that compares in memory as SQLite compares its UTF-8: no lone surrogate halves (which
// UTF-8 cannot hold and SQLite would see replaced).
bool WaitableText(const QString& text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return false;
    return true;
}

// The integer or text a QVariant holds as a waiting value can keep it; false for other types.
bool VariantInteger(const QVariant& value, int64_t& integer)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        integer = *static_cast<const int*>(value.constData());
        return true;
    case QMetaType::LongLong:
        integer = *static_cast<const qlonglong*>(value.constData());
        return true;
    default:
        return false;
    }
}

const QString* VariantText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return nullptr;
    const QString* text = static_cast<const QString*>(value.constData());
    return WaitableText(*text) ? text : nullptr;
}

size_t CombineHash(size_t seed, size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Exact comparison of a column name (short) with a name the caller gave.
bool SameName(const QString& column, QStringView name)
{
    return column.size() == name.size() &&
           std::memcmp(column.constData(), name.data(), size_t(name.size()) * sizeof(QChar)) == 0;
}

// Keeps its own copy of the bytes: sharing the edit buffer's would make the next edit copy it.
template <class Last> void Remember(Last& last, const QByteArray& set, SqlStatement* statement)
{
    last.set.resize(set.size());
    std::memcpy(last.set.data(), set.constData(), size_t(set.size()));
    last.statement = statement;
}

QString ColumnOrder(const SqlIndexColumn& c, bool reverse)
{
    QString text = QuoteSqlName(c.name);
    if (c.noCase)
        text += QLatin1String(" COLLATE NOCASE");
    if (c.descending != reverse)
        text += QLatin1String(" DESC");
    return text;
}

} // namespace

SqlTable::SqlTable(SqlDatabase& db, QString tableName, bool inMemory)
    : db_(&db), tableName_(std::move(tableName)), inMemory_(inMemory)
{
}

SqlTable::~SqlTable()
{
    try {
        writeWaitingRows();
    } catch (const SqlError& e) {
        qWarning() << "*** Error in SqlTable:" << e.text();
    }
    if (waitRegistered_)
        db_->removeWaitingRows(this);
    // A queued insert may still write its row number into this handle or be refused back to it.
    if (!pendingRows_.empty() || db_->hasRefusedRows())
        db_->waitForWrites("a table handle goes away");
    db_->forgetRefusedRows(this);
    if (tableRegistered_)
        db_->removeTableHandle(this);
}

SqlTable::Affinity SqlTable::affinityOf(const QString& declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

const QString& SqlTable::databaseName() const
{
    return db_->databaseName();
}

void SqlTable::setTableName(const QString& name)
{
    writeWaitingRows();
    close();
    tableName_ = name;
}

QString SqlTable::schemaName() const
{
    return inMemory_ ? QStringLiteral("temp") : QStringLiteral("main");
}

QString SqlTable::qualifiedName() const
{
    return QuoteSqlName(schemaName()) + QLatin1Char('.') + QuoteSqlName(tableName_);
}

bool SqlTable::exists() const
{
    return db_->isOpen() && db_->tableExists(tableName_, schemaName());
}

void SqlTable::create(const SqlTableSchema& schema)
{
    SqlTableSchema named = schema;
    named.name = tableName_;
    CreateTableFromSchema(*db_, named, schemaName());
}

bool SqlTable::isOpen() const
{
    return open_ && db_->isOpen() && db_->generation() == openGeneration_;
}

int64_t SqlTable::receivePendingRow()
{
    // Whether the insert runs now or is queued, its row number (-1 when it fails) arrives in the
    // new entry; a deque keeps the entries in place as more are added.
    pendingRows_.emplace_back();
    db_->receiveInsertRowId(&pendingRows_.back().number);
    return PendingRowBase + firstPendingRow_ + int64_t(pendingRows_.size()) - 1;
}

SqlTable::PendingRow* SqlTable::pendingRow(int64_t row)
{
    if (!IsPendingRow(row))
        return nullptr;
    const int64_t at = row - PendingRowBase - firstPendingRow_;
    return at >= 0 && at < int64_t(pendingRows_.size()) ? &pendingRows_[size_t(at)] : nullptr;
}

void SqlTable::settlePendingRows()
{
    if (pendingRows_.empty())
        return;
    // Inserts run in their order: the first that has not run ends the settled ones.
    for (; settledPendingRows_ < pendingRows_.size(); ++settledPendingRows_) {
        PendingRow& pending = pendingRows_[settledPendingRows_];
        if (!db_->writeRan(pending.ticket))
            break;
        const int64_t standIn = PendingRowBase + firstPendingRow_ + int64_t(settledPendingRows_);
        const int64_t number = pending.number;
        if (rowId_ == standIn)
            rowId_ = number; // a refused insert leaves no current row
        if (storedRowId_ == standIn)
            storedRowId_ = number;
        if (lastRow_ == standIn) {
            lastRow_ = number; // unknown again when the insert failed
            lastRowBound_ = number;
        }
        // A row SQLite found by its number since (after the insert ran) is known as it is now.
        auto known = memoRows_.find(standIn);
        if (known != memoRows_.end()) {
            auto values = memoRows_.extract(known);
            if (number >= 0 && !memoRows_.count(number)) {
                values.key() = number;
                memoRows_.insert(std::move(values));
            }
        }
        if (pending.queued >= firstQueuedRow_ && size_t(pending.queued - firstQueuedRow_) < queuedRows_.size()) {
            const size_t at = size_t(pending.queued - firstQueuedRow_);
            if (queuedRows_[at] == standIn) {
                queuedRows_[at] = number; // -1: refused, not found among them any more
                if (number < 0)
                    queuedByKey_.remove(queuedHashes_[at], uint32_t(at));
            }
        }
        const bool kept = number >= 0 && memoRows_.count(number);
        for (uint64_t hash : pending.memoKeys)
            for (LocatePlan& plan : plans_) {
                auto it = plan.memo.find(hash);
                if (it == plan.memo.end() || it->second.row != standIn)
                    continue;
                if (kept)
                    it->second.row = number;
                else
                    plan.memo.erase(it);
            }
        pending.memoKeys = {};
    }
    // An edit queued against a stand-in reads the number when it runs: the entry stays till then.
    while (settledPendingRows_ > 0 && db_->writeRan(pendingRows_.front().lastUse)) {
        pendingRows_.pop_front();
        ++firstPendingRow_;
        --settledPendingRows_;
    }
}

void SqlTable::resolveRowId()
{
    if (const PendingRow* pending = pendingRow(rowId_); pending && !db_->writeRan(pending->ticket)) {
        const QByteArray reason = "the row number of a queued insert into " + tableName_.toUtf8();
        db_->waitForWrite(pending->ticket, reason.constData());
    }
    settlePendingRows();
}

void SqlTable::checkOpen() const
{
    if (!isOpen())
        throw SqlError(QStringLiteral("Table %1 is not open").arg(tableName_));
}

void SqlTable::open()
{
    if (isOpen())
        return;
    close();
    // Rows waiting in any handle of the connection go in first: a locate looks only among its own
    // handle's waiting rows, and this handle's are laid out by the columns read below. Rows of
    // other handles that cannot be written now keep waiting for the commit, which reports them.
    if (db_->isOpen()) {
        try {
            db_->writeWaitingRows();
        } catch (const SqlError&) {
            if (!waitingSet_.empty())
                throw;
        }
    }
    const SqlTableSchema schema = ReadTableSchema(*db_, tableName_, schemaName());
    columns_.clear();
    waitKind_.clear();
    waitSlot_.clear();
    affinity_.clear();
    rowIdColumn_ = -1;
    textSlots_ = 0;
    integerSlots_ = 0;
    int keyColumns = 0;
    for (const SqlColumn& c : schema.columns) {
        columns_ << c.name;
        const Affinity affinity = affinityOf(c.declaredType);
        affinity_.push_back(affinity);
        if (c.primaryKey) {
            ++keyColumns;
            rowIdColumn_ = c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                               ? int(columns_.size() - 1)
                               : -1;
        }
        // The row number column is left to SQLite: a row given one must be inserted at once.
        const bool text = !c.primaryKey && affinity == Affinity::Text;
        const bool integer = !c.primaryKey && affinity == Affinity::Integer;
        waitKind_.push_back(text ? WaitKind::Text : integer ? WaitKind::Integer : WaitKind::None);
        waitSlot_.push_back(text ? textSlots_++ : integer ? integerSlots_++ : -1);
    }
    if (keyColumns != 1)
        rowIdColumn_ = -1;
    // Locates without SQL need every change of the table to come from statements that name it:
    // no triggers anywhere.
    {
        SqlStatement& q = ownStatement("SELECT (SELECT count(*) FROM main.sqlite_master WHERE type='trigger') + "
                                       "(SELECT count(*) FROM temp.sqlite_master WHERE type='trigger'), "
                                       "(SELECT sql FROM " +
                                       QuoteSqlName(schemaName()).toUtf8() +
                                       ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE)");
        q.bindText(1, tableName_);
        shortcutsAllowed_ = q.step() && q.int64(0) == 0 && PlainTableSql(q.value(1).toString().toUtf8());
        q.reset();
    }
    forgetKnownRows();
    checkedEpoch_ = UINT64_MAX;
    dataVersionSeen_ = false;
    otherWriter_ = false;
    locateKey_.assign(size_t(columns_.size()), StoredValue());
    written_.assign(size_t(columns_.size()), StoredValue());
    indexes_ = schema.indexes;
    noteIndexedColumns(schema);
    waitingInserts_.clear();
    lastText_.assign(TextCacheSlots, UINT32_MAX);
    forgetLocatePlans();
    insertStatements_.clear();
    updateStatements_.clear();
    lastInsert_ = {};
    lastUpdate_ = {};
    stored_.assign(size_t(columns_.size()), StoredValue());
    storedRowId_ = -1;
    texts_.assign(size_t(columns_.size()), QByteArray());
    open_ = true;
    openGeneration_ = db_->generation();
    // Registered after the check above: a second handle of the table turns shortcuts off.
    db_->addTableHandle(this);
    tableRegistered_ = true;
    static std::atomic<uint64_t> openings{0};
    columnsId_ = ++openings;
    try {
        setCurrentIndex(currentIndex_);
    } catch (const SqlError&) {
        // A file made without this index is ordered by row number.
        setCurrentIndex(kPrimaryIndex);
    }
    first();
}

void SqlTable::close()
{
    // Waiting rows stay waiting: the connection writes them at its commit.
    if (tableRegistered_) {
        db_->removeTableHandle(this);
        tableRegistered_ = false;
    }
    open_ = false;
    // Queued inserts write into the stand-ins: they are let go once those ran.
    if (!pendingRows_.empty()) {
        db_->waitForWrites("closing a table handle");
        settlePendingRows();
    }
    rowId_ = -1;
    waitingRow_ = -1;
    rowLoaded_ = false;
    clearEdit();
}

void SqlTable::empty()
{
    if (!db_->isOpen())
        throw SqlError(QStringLiteral("Database is not open"));
    db_->exec("DELETE FROM " + qualifiedName().toUtf8()); // writes waiting rows first
    settlePendingRows();
    rowId_ = -1;
    rowLoaded_ = false;
    clearEdit();
}

int SqlTable::columnIndex(QStringView name) const
{
    // The memo is a small open-addressed table keyed by where the name is kept: every literal
    // of the writers keeps its own place, so rows that alternate between writers do not evict
    // each other's names.
    constexpr size_t Slots = std::tuple_size_v<decltype(nameMemo_)>;
    constexpr int Probes = 8;
    const size_t home = size_t((uint64_t(quintptr(name.data())) * 0x9E3779B97F4A7C15ull) >> 32) % Slots;
    NameMemo* place = &nameMemo_[home];
    for (int probe = 0; probe < Probes; ++probe) {
        NameMemo& memo = nameMemo_[(home + size_t(probe)) % Slots];
        if (memo.name == name.data() && memo.size == name.size()) {
            if (memo.column >= 0 && memo.column < columns_.size() && SameName(columns_[memo.column], name))
                return memo.column;
            place = &memo; // the same place holds another name now
            break;
        }
        if (!memo.name) {
            place = &memo;
            break;
        }
    }
    // Callers name columns as the catalogue spells them: an exact match is found without
    // building a key; SQLite column names do not regard case, so that is the fallback.
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (SameName(columns_[i], name)) {
            *place = {name.data(), name.size(), int(i)};
            return int(i);
        }
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int SqlTable::requireColumn(QStringView name) const
{
    int column = columnIndex(name);
    if (column < 0)
        throw SqlError(QStringLiteral("%1: Field '%2' not found").arg(tableName_, name.toString()));
    return column;
}

void SqlTable::setSelectiveColumns(const QStringList& columns)
{
    selectiveColumns_ = columns;
    forgetLocatePlans();
}

QStringList SqlTable::indexNames() const
{
    QStringList names{kPrimaryIndex};
    for (const SqlIndex& index : indexes_)
        names << TableIndexName(tableName_, index.name);
    return names;
}

void SqlTable::refreshIndexes()
{
    if (!isOpen())
        return;
    const SqlTableSchema schema = ReadTableSchema(*db_, tableName_, schemaName());
    indexes_ = schema.indexes;
    noteIndexedColumns(schema);
    forgetLocatePlans();
}

void SqlTable::noteIndexedColumns(const SqlTableSchema& schema)
{
    // Key columns and the columns of the table's indexes; an index on an expression may read any.
    indexedColumn_.assign(size_t(columns_.size()), 0);
    for (qsizetype i = 0; i < schema.columns.size() && i < columns_.size(); ++i)
        indexedColumn_[size_t(i)] = schema.columns[i].primaryKey ? 1 : 0;
    for (const SqlIndex& index : schema.indexes)
        for (const SqlIndexColumn& column : index.columns) {
            qsizetype at = column.name.isEmpty() ? -1 : columns_.indexOf(column.name, 0);
            for (qsizetype i = 0; at < 0 && i < columns_.size() && !column.name.isEmpty(); ++i)
                if (columns_[i].compare(column.name, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0) {
                indexedColumn_.assign(size_t(columns_.size()), 1);
                return;
            }
            indexedColumn_[size_t(at)] = 1;
        }
}

void SqlTable::setCurrentIndex(const QString& name)
{
    if (!isOpen()) {
        currentIndex_ = name;
        return;
    }
    QString forward = QStringLiteral("rowid");
    QString backward = QStringLiteral("rowid DESC");
    if (name.compare(kPrimaryIndex, Qt::CaseInsensitive) != 0) {
        auto it = std::find_if(indexes_.cbegin(), indexes_.cend(), [&](const SqlIndex& index) {
            return TableIndexName(tableName_, index.name).compare(name, Qt::CaseInsensitive) == 0 ||
                   index.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == indexes_.cend())
            throw SqlError(QStringLiteral("%1: Index '%2' not found").arg(tableName_, name));
        QStringList f;
        QStringList b;
        for (const SqlIndexColumn& c : it->columns) {
            f << ColumnOrder(c, false);
            b << ColumnOrder(c, true);
        }
        forward = f.join(QLatin1String(", ")) + QLatin1String(", rowid");
        backward = b.join(QLatin1String(", ")) + QLatin1String(", rowid DESC");
    }
    currentIndex_ = name;
    orderBy_ = forward;
    reverseOrderBy_ = backward;
    forgetLocatePlans();
}

QString SqlTable::orderByClause() const
{
    return orderBy_.isEmpty() ? QStringLiteral("rowid") : orderBy_;
}

bool SqlTable::moveTo(const QByteArray& sql)
{
    clearEdit();
    SqlStatement& q = db_->cached(sql); // names the table: waiting rows are written first
    const int64_t row = q.step() ? q.int64(0) : -1;
    settlePendingRows();
    rowId_ = row;
    waitingRow_ = -1;
    q.reset();
    rowLoaded_ = false;
    return rowId_ >= 0;
}

bool SqlTable::first()
{
    checkOpen();
    return moveTo(("SELECT rowid FROM " + qualifiedName() + " ORDER BY " + orderByClause() + " LIMIT 1").toUtf8());
}

bool SqlTable::last()
{
    checkOpen();
    const bool rowOrder = orderBy_ == QLatin1String("rowid") && waitingSet_.empty();
    // The last row by number is the one this handle found there or added after it, while nothing
    // it does not see can have added a later one: its values are known too.
    // (shortcutsUsable() may forget it.)
    // (A stand-in while the insert that added it is queued.)
    if (rowOrder && (lastRow_ >= 0 || IsPendingRow(lastRow_)) && shortcutsUsable() &&
        (lastRow_ >= 0 || IsPendingRow(lastRow_))) {
        auto row = memoRows_.find(lastRow_);
        if (row != memoRows_.end()) {
            clearEdit();
            waitingRow_ = -1;
            rowId_ = lastRow_;
            rowLoaded_ = false;
            stored_ = row->second;
            storedRowId_ = rowId_;
            storedEpoch_ = db_->writeEpoch();
            storedChanges_ = db_->changeStamp();
            return true;
        }
    }
    const bool found =
        moveTo(("SELECT rowid FROM " + qualifiedName() + " ORDER BY " + reverseOrderBy_ + " LIMIT 1").toUtf8());
    lastRow_ = -1;
    if (found && rowOrder && shortcutsUsable()) {
        lastRow_ = rowId_; // its values are kept once this handle has read or written them
        lastRowBound_ = rowId_;
    }
    return found;
}

QString SqlTable::chooseLocateIndex(const std::vector<int>& columns) const
{
    auto inKey = [&](const QString& name) {
        int column = columnIndex(name);
        return column >= 0 && std::find(columns.begin(), columns.end(), column) != columns.end();
    };
    auto rank = [&](const QString& name) {
        for (qsizetype i = 0; i < selectiveColumns_.size(); ++i)
            if (selectiveColumns_[i].compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return int(selectiveColumns_.size());
    };
    QString best;
    int bestCovered = 0;
    int bestRank = 0;
    for (const SqlIndex& index : indexes_) {
        int covered = 0;
        // An exact comparison can use only the leading columns that compare case-sensitively.
        for (const SqlIndexColumn& c : index.columns) {
            if (c.noCase || !inKey(c.name))
                break;
            ++covered;
        }
        if (covered == 0)
            continue;
        int r = rank(index.columns.first().name);
        if (covered > bestCovered || (covered == bestCovered && r < bestRank)) {
            best = index.name;
            bestCovered = covered;
            bestRank = r;
        }
    }
    return best;
}

SqlTable::LocatePlan& SqlTable::locatePlan(const QString& key, const QStringList& columns)
{
    auto it = locatePlans_.find(key);
    if (it != locatePlans_.end())
        return *it.value();

    LocatePlan plan;
    QStringList where;
    for (const QString& name : columns) {
        int column = requireColumn(name.trimmed());
        plan.columns.push_back(column);
        where << QuoteSqlName(columns_[column]) + QStringLiteral(" IS ?%1").arg(plan.columns.size());
    }
    if (plan.columns.empty())
        throw SqlError(QStringLiteral("%1: no columns to locate by").arg(tableName_));
    QString sql = QStringLiteral(" FROM ") + qualifiedName();
    const QString index = chooseLocateIndex(plan.columns);
    if (!index.isEmpty())
        sql += QStringLiteral(" INDEXED BY ") + QuoteSqlName(index);
    sql += QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND "));
    plan.fromWhere = sql.toUtf8();
    plan.probe = &db_->cached("SELECT rowid, *" + plan.fromWhere + " LIMIT 2");
    plan.first =
        &db_->cached("SELECT rowid, *" + plan.fromWhere + " ORDER BY " + orderByClause().toUtf8() + " LIMIT 1");
    plans_.push_back(std::move(plan));
    locatePlans_.insert(key, &plans_.back());
    return plans_.back();
}

void SqlTable::forgetLocatePlans()
{
    locatePlans_.clear();
    plans_.clear();
    lastPlan_ = nullptr;
}

bool SqlTable::locate(const QString& columns, const QVariantList& values)
{
    return locateValues(columns, values.constData(), values.size());
}

bool SqlTable::locate(const QString& columns, std::initializer_list<QVariant> values)
{
    return locateValues(columns, values.begin(), qsizetype(values.size()));
}

bool SqlTable::EditOrInsert(const QString& columns, std::initializer_list<QVariant> values)
{
    const bool found = locate(columns, values);
    if (found)
        edit();
    else
        insert();
    return found;
}

bool SqlTable::locateValues(const QString& columns, const QVariant* values, qsizetype count)
{
    checkOpen();
    settlePendingRows();
    // Waiting rows come after every stored row only in row-number order.
    if (!waitingSet_.empty() && orderBy_ != QLatin1String("rowid"))
        writeWaitingRows();
    // The writers locate by one literal text again and again: a text that shares its characters
    // with the one of the last plan is that plan's key, without hashing it.
    if (!lastPlan_ || !columns.isSharedWith(lastPlanKey_)) {
        auto it = locatePlans_.find(columns);
        LocatePlan* found = it != locatePlans_.end() ? it.value() : &locatePlan(columns, columns.split(';'));
        lastPlanKey_ = columns;
        lastPlan_ = found;
    }
    LocatePlan& plan = *lastPlan_;
    if (plan.columns.size() != size_t(count))
        throw SqlError(QStringLiteral("%1: %2 values given to locate by %3 columns")
                           .arg(tableName_)
                           .arg(count)
                           .arg(plan.columns.size()));
    // Most keys match one row or none: the probe finds it without ordering the matches, which
    // costs SQLite a temporary sort for every call when the current index is not the one the
    // lookup runs on. Only two or more matches need the ordered query. The row's values come
    // with it, for an edit to compare against.
    // The plan's statements are left rewound after each run and every parameter is bound again.
    auto run = [&](SqlStatement& q, int wanted, int64_t& row) {
        for (qsizetype i = 0; i < count; ++i)
            q.bind(int(i + 1), values[i]);
        int matches = 0;
        while (matches < wanted && q.step()) {
            if (matches == 0) {
                row = q.int64(0);
                storeRow(q, 1);
            }
            ++matches;
        }
        q.rewind();
        return matches;
    };
    uint64_t key = 0;
    const int known = locateKnown(plan, values, key);
    if (known == 1 || (known == -1 && findQueuedRow(plan, key)))
        return true;
    int64_t row = -1;
    int matches = 0;
    if (known < 0) {
        matches = run(*plan.probe, 2, row);
        settlePendingRows(); // SQLite read the table: the queued inserts ran
        if (matches > 1)
            run(*plan.first, 1, row);
        else if (matches == 1 && known == -1)
            rememberLocatedRow(plan, key, row);
        else if (matches == 0 && known == -1)
            rememberAbsentKey(plan, key);
    }
    const bool found = matches > 0;
    // Rows whose queued inserts were refused wait again and are found among the waiting rows.
    if (!found && db_->hasRefusedRows())
        db_->returnRefusedRows();
    if (!found && !waitingSet_.empty()) {
        if (!keyCanWait(plan.columns, values)) {
            // Values the columns would convert are compared by SQLite.
            writeWaitingRows();
            return locateValues(columns, values, count);
        }
        const int64_t waiting = findWaitingRow(plan.columns, values);
        if (waiting >= 0) {
            clearEdit();
            rowId_ = -1;
            rowLoaded_ = false;
            waitingRow_ = waiting;
            return true;
        }
    }
    clearEdit();
    if (found) {
        waitingRow_ = -1;
        rowId_ = row;
        rowLoaded_ = false;
        storedRowId_ = row;
    }
    return found;
}

bool SqlTable::locate(const QStringList& columns, const QVariantList& values)
{
    return locate(columns.join(QLatin1Char(';')), values);
}

// ---- locates without SQL ----

bool SqlTable::shortcutsUsable()
{
    // Outside a write transaction another connection may write at any time.
    if (!shortcutsAllowed_ || !db_->inWriteTransaction())
        return false;
    const uint64_t rollbacks = db_->rollbackCount();
    if (rollbacks != seenRollbacks_) {
        // A rollback may have taken back edits the memo holds; the filters only hold more keys.
        memoRows_.clear();
        for (LocatePlan& plan : plans_)
            plan.memo.clear();
        lastRow_ = -1; // an added row may be taken back
        forgetQueuedRows();
        seenRollbacks_ = rollbacks;
    }
    // While writes are queued the version a later BEGIN reads on the database thread may come in
    // at any locate: it is looked at each time (an atomic load).
    if (checkedEpoch_ != db_->writeEpoch() || db_->writesDeferred()) {
        const int64_t version = db_->externalDataVersion();
        if (dataVersionSeen_ && version != dataVersion_) {
            tableChangedElsewhere(false); // another connection committed
            otherWriter_ = true;
        }
        dataVersion_ = version;
        dataVersionSeen_ = true;
        checkedEpoch_ = db_->writeEpoch();
    }
    return shortcutsAllowed_;
}

bool SqlTable::keyOfValues(const LocatePlan& plan, const QVariant* values, uint64_t& hash)
{
    hash = 0;
    for (size_t i = 0; i < plan.columns.size(); ++i) {
        const int column = plan.columns[i];
        StoredValue& k = locateKey_[i];
        double real = 0;
        k.type = BoundValueClass(values[i], k.integer, real);
        switch (k.type) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            // Compared as an integer only by a column of integer affinity.
            if (affinity_[size_t(column)] != Affinity::Integer)
                return false;
            break;
        case SQLITE_TEXT:
            if (affinity_[size_t(column)] != Affinity::Text)
                return false;
            if (values[i].typeId() == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(values[i].constData());
                if (!WaitableText(text))
                    return false;
                ToUtf8(text, k.bytes);
            } else {
                ToUtf8(QString::fromLatin1(values[i].toByteArray()), k.bytes);
            }
            break;
        default:
            return false;
        }
        hash = AddKeyValue(hash, KeyValueOf(k));
    }
    return true;
}

int SqlTable::locateKnown(LocatePlan& plan, const QVariant* values, uint64_t& hash)
{
    if (!shortcutsUsable() || !keyOfValues(plan, values, hash))
        return -2;
    if (!plan.memo.empty()) {
        auto it = plan.memo.find(hash);
        bool sameKey = it != plan.memo.end();
        for (size_t i = 0; sameKey && i < plan.columns.size(); ++i)
            sameKey = SameKeyValue(KeyValueOf(locateKey_[i]), KeyValueOf(it->second.key[i]));
        if (sameKey) {
            auto row = memoRows_.find(it->second.row);
            bool same = row != memoRows_.end();
            for (size_t i = 0; same && i < plan.columns.size(); ++i)
                same = SameKeyValue(KeyValueOf(locateKey_[i]), KeyValueOf(row->second[size_t(plan.columns[i])]));
            // The only row that had the key has another one now, or was deleted.
            if (!same)
                return 0;
            clearEdit();
            waitingRow_ = -1;
            rowId_ = it->second.row; // a stand-in when its insert is still queued
            rowLoaded_ = false;
            stored_ = row->second;
            storedRowId_ = rowId_;
            storedEpoch_ = db_->writeEpoch();
            storedChanges_ = db_->changeStamp();
            return 1;
        }
    }
    if (!plan.filterValid) {
        if (plan.rebuildAfter < 0) {
            // Reading the table costs about as much as a sixteenth of its rows in locates.
            SqlStatement& q = ownStatement("SELECT max(rowid) FROM " + qualifiedName().toUtf8());
            const int64_t rows = q.step() ? q.int64(0) : 0;
            q.reset();
            plan.rebuildAfter = rows <= 4096 ? 0 : rows / 16;
            plan.smallTable = rows <= int64_t(SmallTableRows);
            plan.sqlLocates = 0;
        }
        if (plan.sqlLocates >= plan.rebuildAfter && buildFilter(plan))
            return locateKnown(plan, values, hash); // the memo may know the row now
    }
    if (plan.filterValid && !plan.filter.mayHold(hash))
        return 0;
    ++plan.sqlLocates;
    return -1;
}

bool SqlTable::buildFilter(LocatePlan& plan)
{
    // A small table is read whole: each row whose key no other row has goes into the memo too,
    // so the first locate of a row written before the plan was made needs no SQL either.
    const bool keepRows = plan.smallTable && memoRows_.size() + SmallTableRows <= MaxKnownRows;
    QByteArray sql = keepRows ? QByteArray("SELECT rowid, *") : QByteArray("SELECT ");
    for (size_t i = 0; i < plan.columns.size() && !keepRows; ++i)
        sql += (i ? "," : "") + QuoteSqlName(columns_[plan.columns[i]]).toUtf8();
    sql += " FROM " + qualifiedName().toUtf8();
    SqlStatement& q = ownStatement(sql);
    std::vector<uint64_t> keys;
    std::vector<std::pair<int64_t, std::vector<StoredValue>>> rows;
    while (q.step()) {
        uint64_t hash = 0;
        for (size_t i = 0; i < plan.columns.size(); ++i) {
            const int at = keepRows ? 1 + plan.columns[i] : int(i);
            LocateKeyValue v;
            v.type = q.columnType(at);
            if (v.type == SQLITE_INTEGER)
                v.integer = q.int64(at);
            else if (v.type == SQLITE_FLOAT)
                v.real = q.real(at);
            else if (v.type != SQLITE_NULL)
                v.bytes = q.utf8(at, v.size);
            hash = AddKeyValue(hash, v);
        }
        keys.push_back(hash);
        if (keepRows) {
            storeRow(q, 1);
            rows.emplace_back(q.int64(0), stored_);
        }
    }
    q.reset();
    settlePendingRows(); // the read ran after every queued insert: stand-ins give way first
    plan.filter.reset(keys.size() * 2);
    for (uint64_t hash : keys)
        plan.filter.add(hash);
    plan.filterValid = true;
    plan.rebuildAfter = -1;
    plan.sqlLocates = 0;
    if (!keepRows)
        return false;
    storedRowId_ = -1; // stored_ held the rows read
    std::unordered_map<uint64_t, int> seen;
    for (uint64_t hash : keys)
        ++seen[hash];
    bool remembered = false;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (seen[keys[r]] != 1)
            continue;
        std::vector<StoredValue>& values = rows[r].second;
        MemoEntry& entry = plan.memo[keys[r]];
        entry.row = rows[r].first;
        entry.key.clear();
        for (int column : plan.columns)
            entry.key.push_back(values[size_t(column)]);
        memoRows_[rows[r].first] = std::move(values);
        remembered = true;
    }
    return remembered;
}

void SqlTable::makeRoomForKnownRow()
{
    if (memoRows_.size() >= MaxKnownRows) {
        memoRows_.clear();
        lastRow_ = -1;
        for (LocatePlan& p : plans_)
            p.memo.clear();
    }
}

void SqlTable::rememberLocatedRow(LocatePlan& plan, uint64_t hash, int64_t row)
{
    makeRoomForKnownRow();
    memoRows_[row] = stored_;
    MemoEntry& entry = plan.memo[hash];
    entry.row = row;
    entry.key.assign(locateKey_.begin(), locateKey_.begin() + std::ptrdiff_t(plan.columns.size()));
}

void SqlTable::rememberAbsentKey(LocatePlan& plan, uint64_t hash)
{
    // An entry without a row: no stored row has the key until this handle writes one with it.
    if (plan.memo.size() >= MaxKnownRows * 4)
        plan.memo.clear();
    MemoEntry& entry = plan.memo[hash];
    entry.row = -1;
    entry.key.assign(locateKey_.begin(), locateKey_.begin() + std::ptrdiff_t(plan.columns.size()));
}

void SqlTable::forgetKnownRows()
{
    memoRows_.clear();
    lastRow_ = -1;
    forgetQueuedRows();
    for (LocatePlan& plan : plans_) {
        plan.memo.clear();
        plan.filterValid = false;
        plan.rebuildAfter = -1;
    }
}

void SqlTable::tableChangedElsewhere(bool lasting)
{
    if (ownSql_)
        return;
    if (lasting)
        shortcutsAllowed_ = false;
    forgetKnownRows();
}

SqlStatement& SqlTable::ownStatement(const QByteArray& sql)
{
    // Reads of the stored rows alone: the waiting rows are not written for them.
    const bool waiting = waitRegistered_;
    if (waiting)
        db_->removeWaitingRows(this);
    OwnSqlScope own(ownSql_);
    try {
        SqlStatement& q = db_->cached(sql);
        if (waiting)
            db_->addWaitingRows(this);
        return q;
    } catch (...) {
        if (waiting)
            db_->addWaitingRows(this);
        throw;
    }
}

void SqlTable::KeyFilter::reset(size_t expectedKeys)
{
    levels_.clear();
    lastCount_ = 0;
    Level level;
    level.capacity = std::max<size_t>(expectedKeys, 16384);
    level.words.assign((level.capacity / KeysPerFilterBlock + 1) * 8, 0);
    levels_.push_back(std::move(level));
}

namespace {

constexpr std::array<uint32_t, 8> KeyFilterSalts{0x47b6137bU, 0x44974d91U, 0x8824ad5bU, 0xa2b7289dU,
                                                 0x705495c7U, 0x2df1424bU, 0x9efc4947U, 0x5c6bfb31U};

size_t KeyFilterBlock(uint64_t hash, size_t blocks)
{
    return size_t(((hash >> 32) * uint64_t(blocks)) >> 32);
}

} // namespace

void SqlTable::KeyFilter::add(uint64_t hash)
{
    if (levels_.empty() || lastCount_ >= levels_.back().capacity) {
        Level level;
        level.capacity = levels_.empty() ? 16384 : levels_.back().capacity * 2;
        level.words.assign((level.capacity / KeysPerFilterBlock + 1) * 8, 0);
        levels_.push_back(std::move(level));
        lastCount_ = 0;
    }
    Level& level = levels_.back();
    uint32_t* block = level.words.data() + KeyFilterBlock(hash, level.words.size() / 8) * 8;
    for (size_t i = 0; i < 8; ++i)
        block[i] |= uint32_t(1) << ((uint32_t(hash) * KeyFilterSalts[i]) >> 27);
    ++lastCount_;
}

bool SqlTable::KeyFilter::mayHold(uint64_t hash) const
{
    for (const Level& level : levels_) {
        const uint32_t* block = level.words.data() + KeyFilterBlock(hash, level.words.size() / 8) * 8;
        bool all = true;
        for (size_t i = 0; i < 8 && all; ++i)
            all = (block[i] >> ((uint32_t(hash) * KeyFilterSalts[i]) >> 27)) & 1;
        if (all)
            return true;
    }
    return false;
}

QVariant SqlTable::lookup(const QString& columns, const QVariantList& values, const QString& resultColumn)
{
    checkOpen();
    const int result = requireColumn(resultColumn);
    const LocatePlan& plan = locatePlan(columns, columns.split(';'));
    if (plan.columns.size() != size_t(values.size()))
        throw SqlError(QStringLiteral("%1: wrong number of values to look up by %2").arg(tableName_, columns));
    const QByteArray sql = "SELECT " + QuoteSqlName(columns_[result]).toUtf8() + plan.fromWhere + " ORDER BY " +
                           orderByClause().toUtf8() + " LIMIT 1";
    SqlStatement& q = db_->cached(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bind(int(i + 1), values[i]);
    QVariant value = q.step() ? q.value(0) : QVariant();
    q.reset();
    return value;
}

int64_t SqlTable::recordCount()
{
    checkOpen();
    SqlStatement& q = db_->cached("SELECT count(*) FROM " + qualifiedName().toUtf8());
    q.step();
    int64_t count = q.int64(0);
    q.reset();
    return count;
}

void SqlTable::clearEdit()
{
    state_ = State::Browse;
    // The buffers keep their size from row to row: no allocation per row. Values of columns
    // that are not marked as set are never read.
    if (edit_.size() != size_t(columns_.size()))
        edit_.resize(size_t(columns_.size()));
    editSet_.fill(0, columns_.size());
}

void SqlTable::edit()
{
    checkOpen();
    if (!hasRow())
        throw SqlError(QStringLiteral("%1: no current row to edit").arg(tableName_));
    clearEdit();
    state_ = State::Edit;
}

void SqlTable::insert()
{
    checkOpen();
    clearEdit();
    state_ = State::Insert;
}

void SqlTable::refuseEdit(int column) const
{
    if (state_ == State::Browse || db_->generation() != openGeneration_)
        throw SqlError(QStringLiteral("%1: not in edit or insert mode").arg(tableName_));
    throw SqlError(QStringLiteral("%1: no column %2").arg(tableName_).arg(column));
}

void SqlTable::setField(QStringView column, const QVariant& value)
{
    setField(requireColumn(column), value);
}

void SqlTable::setField(int column, const QVariant& value)
{
    editValue(column, EditValue::Variant).variant = value;
}

void SqlTable::setField(QStringView column, QVariant&& value)
{
    setField(requireColumn(column), std::move(value));
}

void SqlTable::setField(int column, QVariant&& value)
{
    editValue(column, EditValue::Variant).variant = std::move(value);
}

void SqlTable::setField(QStringView column, const QString& value)
{
    setField(requireColumn(column), value);
}

void SqlTable::setField(int column, const QString& value)
{
    editValue(column, EditValue::Text).text = value;
}

void SqlTable::setNumber(int column, int value)
{
    editValue(column, EditValue::Int).integer = value;
}

void SqlTable::setNumber(int column, qlonglong value)
{
    editValue(column, EditValue::LongLong).integer = value;
}

void SqlTable::setNumber(int column, double value)
{
    editValue(column, EditValue::Double).real = value;
}

bool SqlTable::storedRowIsCurrent() const
{
    return storedRowId_ == rowId_ && (rowId_ >= 0 || IsPendingRow(rowId_)) && db_->inWriteTransaction() &&
           storedEpoch_ == db_->writeEpoch() && storedChanges_ == db_->changeStamp();
}

bool SqlTable::dropUnchangedColumns(bool& changed)
{
    // Outside a transaction another connection may change the row at any time: the edit writes
    // every column it set, as it always did.
    if (!storedRowIsCurrent()) {
        if (!db_->inWriteTransaction())
            return false;
        readRow();
    }
    // SQLite writes the whole row at any edit: a set column no index holds costs it nothing to
    // write again, so it is written whether it changed or not, and the statements differ only by
    // the indexed columns that changed. Where writing a column could do more (a trigger, a check,
    // a foreign key) only changed columns are written; so they are once another connection wrote
    // to the file, which may have made a trigger.
    const bool plain = shortcutsUsable() && !db_->mayHaveTriggers() && !otherWriter_;
    const qsizetype count = columns_.size();
    writeSet_.resize(count);
    char* set = writeSet_.data();
    changed = false;
    for (qsizetype i = 0; i < count; ++i) {
        const bool differs = editSet_[i] && !sameAsStored(int(i));
        changed = changed || differs;
        set[i] = differs || (editSet_[i] && plain && !indexedColumn_[size_t(i)]) ? 1 : 0;
    }
    return true;
}

int SqlTable::boundClass(const EditValue& e, int64_t& integer, double& real)
{
    switch (e.kind) {
    case EditValue::Int:
    case EditValue::LongLong:
        integer = e.integer;
        return SQLITE_INTEGER;
    case EditValue::Double:
        real = e.real;
        return SQLITE_FLOAT;
    case EditValue::Text:
        return SQLITE_TEXT;
    case EditValue::Variant:
        break;
    }
    return BoundValueClass(e.variant, integer, real);
}

bool SqlTable::sameAsStored(int column) const
{
    const StoredValue& v = stored_[size_t(column)];
    const EditValue& e = edit_[size_t(column)];
    int64_t integer = 0;
    double real = 0;
    const int type = boundClass(e, integer, real);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        if (e.kind == EditValue::Text)
            return v.type == SQLITE_TEXT && SameText(e.text, v.bytes);
        return SameStoredValue(e.variant, v.type, v.integer, v.real, v.bytes);
    }
    // A number is compared in the form the column stores it: a whole real in a numeric or integer
    // column is an integer, an integer in a real column a real, a NaN null.
    StoredValue as;
    modelStoredNumber(affinity_[size_t(column)], type, integer, real, as);
    if (as.type != v.type)
        return false;
    switch (as.type) {
    case SQLITE_INTEGER:
        return as.integer == v.integer;
    case SQLITE_FLOAT:
        return std::memcmp(&as.real, &v.real, sizeof v.real) == 0;
    default:
        return as.type == SQLITE_NULL;
    }
}

SqlStatement& SqlTable::postStatement(const QByteArray& set, bool inserting)
{
    LastPost& last = inserting ? lastInsert_ : lastUpdate_;
    if (last.statement && last.set == set)
        return *last.statement;
    QHash<QByteArray, SqlStatement*>& cache = inserting ? insertStatements_ : updateStatements_;
    auto it = cache.constFind(set);
    if (it != cache.constEnd()) {
        Remember(last, set, it.value());
        return *it.value();
    }
    QStringList names;
    QStringList assignments;
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        if (!set[i])
            continue;
        names << QuoteSqlName(columns_[i]);
        assignments << QuoteSqlName(columns_[i]) + QStringLiteral("=?");
    }
    QString sql;
    if (inserting && names.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualifiedName());
    else if (inserting)
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(qualifiedName(), names.join(QLatin1Char(',')),
                       QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    else
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(qualifiedName(), assignments.join(QLatin1Char(',')));
    SqlStatement* statement = nullptr;
    {
        OwnSqlScope own(ownSql_);
        statement = &db_->cached(sql.toUtf8());
    }
    cache.insert(set, statement);
    Remember(last, set, statement);
    return *statement;
}

void SqlTable::bindEditValue(SqlStatement& q, int parameter, int column)
{
    const EditValue& e = edit_[size_t(column)];
    const QString* text = nullptr;
    switch (e.kind) {
    case EditValue::Int:
    case EditValue::LongLong:
        q.bindInt64(parameter, e.integer);
        return;
    case EditValue::Double:
        q.bindDouble(parameter, e.real);
        return;
    case EditValue::Text:
        text = &e.text;
        break;
    case EditValue::Variant:
        if (e.variant.typeId() != QMetaType::QString) {
            q.bind(parameter, e.variant);
            return;
        }
        text = static_cast<const QString*>(e.variant.constData());
        break;
    }
    // Texts go in as UTF-8 from a buffer of the handle's own: no copy or conversion by SQLite.
    QByteArray& utf8 = texts_[size_t(column)];
    ToUtf8(*text, utf8);
    q.bindStaticUtf8(parameter, utf8.constData(), utf8.size());
}

void SqlTable::post()
{
    if (state_ == State::Browse)
        return;
    checkOpen();
    if (state_ == State::Insert && rowsCanWait() && addWaitingRow()) {
        clearEdit();
        return;
    }
    if (state_ == State::Edit && waitingRow_ >= 0) {
        if (rowsCanWait() && editWaitingRow()) {
            clearEdit();
            return;
        }
        writeWaitingRows(); // the row gets its number; the edit goes to the file
    }
    // A row inserted at once comes after the waiting ones.
    if (state_ == State::Insert)
        writeWaitingRows();
    const QByteArray* set = &editSet_;
    if (state_ == State::Edit) {
        settlePendingRows();
        bool changed = true;
        if (dropUnchangedColumns(changed))
            set = &writeSet_;
        if (!changed || !set->contains(char(1))) {
            clearEdit();
            return;
        }
        // Rare combinations of changed columns write every column set rather than add a statement.
        if (set == &writeSet_ && updateStatements_.size() >= MaxUpdateStatements && !updateStatements_.contains(*set))
            set = &editSet_;
    }
    // The statement is at its start (a run always rewinds it) and post() binds every one of its
    // parameters: neither a reset nor clearing the old parameters is needed first.
    SqlStatement& q = postStatement(*set, state_ == State::Insert);
    int parameter = 0;
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if ((*set)[i])
            bindEditValue(q, ++parameter, int(i));
    int64_t inserted = -1;
    PendingRow* edited = nullptr;
    if (state_ == State::Insert) {
        inserted = receivePendingRow();
    } else if ((edited = pendingRow(rowId_))) {
        // The row's insert is queued before this edit: the edit reads its number when it runs.
        q.bindInt64From(++parameter, &edited->number);
    } else {
        q.bindInt64(++parameter, rowId_);
    }
    const bool knewRow = state_ == State::Edit && storedRowIsCurrent();
    while (q.step()) {
    }
    q.rewind();
    if (edited)
        edited->lastUse = db_->writeTicket();
    if (state_ == State::Insert) {
        pendingRows_.back().ticket = db_->writeTicket();
        rowId_ = inserted;
        settlePendingRows(); // when it ran at once its number is there
    }
    noteWrittenEdit(*set, state_ == State::Insert, knewRow);
    rowLoaded_ = false;
    clearEdit();
}

void SqlTable::modelStoredValue(int column, StoredValue& out) const
{
    // What the file holds after the value set for the column was bound (bindEditValue) and the
    // column's affinity applied to it, as SQLite applies it; UnknownValue where that is not modelled.
    const EditValue& e = edit_[size_t(column)];
    const Affinity affinity = affinity_[size_t(column)];
    out.type = UnknownValue;
    if (column == rowIdColumn_)
        return;
    int64_t integer = 0;
    double real = 0;
    const int type = boundClass(e, integer, real);
    const QByteArray* text = &texts_[size_t(column)];
    QByteArray latin1;
    if (type == SQLITE_TEXT && e.kind == EditValue::Variant && e.variant.typeId() != QMetaType::QString) {
        latin1 = QString::fromLatin1(e.variant.toByteArray()).toUtf8();
        text = &latin1;
    }
    if (type != SQLITE_TEXT) {
        modelStoredNumber(affinity, type, integer, real, out);
        return;
    }
    if (affinity != Affinity::Text && affinity != Affinity::Blob)
        return; // a numeric column may convert it
    out.type = SQLITE_TEXT;
    out.bytes = *text;
}

void SqlTable::modelStoredNumber(Affinity affinity, int type, int64_t integer, double real, StoredValue& out)
{
    out.type = UnknownValue;
    if (type == SQLITE_FLOAT && std::isnan(real))
        type = SQLITE_NULL; // SQLite binds NaN as null
    switch (type) {
    case SQLITE_NULL:
        out.type = SQLITE_NULL;
        return;
    case SQLITE_INTEGER:
        if (affinity == Affinity::Text)
            return; // stored as its digits
        if (affinity == Affinity::Real) {
            out.type = SQLITE_FLOAT;
            out.real = double(integer);
        } else {
            out.type = SQLITE_INTEGER;
            out.integer = integer;
        }
        return;
    case SQLITE_FLOAT: {
        if (affinity == Affinity::Text)
            return;
        out.type = SQLITE_FLOAT;
        out.real = real;
        if (affinity == Affinity::Blob)
            return;
        // A real that is an integer is stored as one, and read back as a real in a real column.
        const int64_t whole = RealToInteger(real);
        if (real == double(whole) && whole > INT64_MIN && whole < INT64_MAX) {
            if (affinity == Affinity::Real) {
                out.real = double(whole);
            } else {
                out.type = SQLITE_INTEGER;
                out.integer = whole;
            }
        }
        return;
    }
    default:
        return;
    }
}

void SqlTable::noteWrittenEdit(const QByteArray& set, bool inserted, bool knewRow)
{
    const size_t count = size_t(columns_.size());
    if (inserted) {
        // A row numbered after the known last row is the last one now (a number SQLite had to
        // pick at random lies before it: the last row stays). A queued insert that leaves the
        // number to SQLite gets the one after the last row's, while that is below the largest.
        const bool numbered = rowIdColumn_ >= 0 && editSet_[qsizetype(rowIdColumn_)];
        const bool lastKnown = lastRow_ >= 0 || IsPendingRow(lastRow_);
        const bool newLast = lastKnown && (IsPendingRow(rowId_) ? !numbered && lastRowBound_ < INT64_MAX
                                                                : lastRow_ >= 0 && rowId_ > lastRow_);
        if ((rowId_ < 0 && !newLast) || !shortcutsAllowed_)
            lastRow_ = -1;
        // The locate plans' filters and memos learn of a new row, and the last row's values are kept.
        if (!shortcutsAllowed_ || (plans_.empty() && !newLast))
            return;
        for (size_t i = 0; i < count; ++i) {
            if (editSet_[qsizetype(i)]) {
                modelStoredValue(int(i), written_[i]);
            } else if (int(i) == rowIdColumn_) {
                // The row number column holds the new row's number, when it is known yet.
                written_[i].type = rowId_ >= 0 ? SQLITE_INTEGER : UnknownValue;
                written_[i].integer = rowId_;
            } else {
                written_[i].type = SQLITE_NULL;
            }
        }
        noteWrittenRow(
            rowId_, true, [&](int column) -> const StoredValue& { return written_[size_t(column)]; },
            [](int) { return true; });
        // A row given a smaller number may come before a queued row with its key.
        dropQueuedRowsWithKey(&written_, written_);
        if (newLast) {
            makeRoomForKnownRow();
            lastRowBound_ = IsPendingRow(rowId_) ? lastRowBound_ + 1 : rowId_;
            lastRow_ = rowId_;
            memoRows_[rowId_] = written_;
        }
        return;
    }
    if (rowIdColumn_ >= 0 && set[rowIdColumn_])
        lastRow_ = -1; // the row has another number now
    // The row's values after the edit: those written as the columns store them, the others as
    // they were (from the locate or from the memo).
    auto known = memoRows_.find(rowId_);
    const std::vector<StoredValue>* before = knewRow ? &stored_ : known != memoRows_.end() ? &known->second : nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (set[qsizetype(i)])
            modelStoredValue(int(i), written_[i]);
        else if (before)
            written_[i] = (*before)[i];
        else
            written_[i].type = UnknownValue;
    }
    if (known != memoRows_.end())
        known->second = written_;
    else if (rowId_ == lastRow_ && before)
        memoRows_[rowId_] = written_;
    // A queued row may have been the one edited, or an earlier row may have its key now.
    dropQueuedRowsWithKey(before, written_);
    noteWrittenRow(
        rowId_, false, [&](int column) -> const StoredValue& { return written_[size_t(column)]; },
        [&](int column) { return set[column] != 0; });
    // The next edit of the row compares against these values without reading it again.
    stored_ = written_;
    storedRowId_ = rowId_;
    storedEpoch_ = db_->writeEpoch();
    storedChanges_ = db_->changeStamp();
}

template <class ValueAt, class Changed>
void SqlTable::noteWrittenRow(int64_t rowId, bool inserted, ValueAt&& valueAt, Changed&& changed,
                              const LocatePlan* watched, bool* firstWithKey, uint64_t* keyHash)
{
    for (LocatePlan& plan : plans_) {
        bool touched = false;
        for (int column : plan.columns)
            touched = touched || changed(column);
        if (!touched || (!plan.filterValid && plan.memo.empty()))
            continue;
        uint64_t hash = 0;
        bool complete = true;
        for (int column : plan.columns) {
            const StoredValue& v = valueAt(column);
            if (v.type == UnknownValue) {
                complete = false;
                break;
            }
            hash = AddKeyValue(hash, KeyValueOf(v));
        }
        if (!complete) {
            // The row's key is not known: the plan asks SQLite until it reads the table again.
            plan.filterValid = false;
            plan.rebuildAfter = -1;
            plan.memo.clear();
            continue;
        }
        // A new row whose key no stored row had is the only one with it: the filter never saw
        // the key, or the memo's only row with it has another key now.
        auto it = plan.memo.find(hash);
        bool alone = inserted && plan.filterValid && !plan.filter.mayHold(hash);
        if (inserted && !alone && it != plan.memo.end()) {
            bool sameKey = true;
            for (size_t i = 0; sameKey && i < plan.columns.size(); ++i)
                sameKey = SameKeyValue(KeyValueOf(valueAt(plan.columns[i])), KeyValueOf(it->second.key[i]));
            auto row = memoRows_.find(it->second.row);
            bool keyKept = sameKey && row != memoRows_.end();
            for (size_t i = 0; keyKept && i < plan.columns.size(); ++i)
                keyKept = SameKeyValue(KeyValueOf(row->second[size_t(plan.columns[i])]), KeyValueOf(it->second.key[i]));
            alone = sameKey && !keyKept;
        }
        if (&plan == watched) {
            *firstWithKey = alone;
            *keyHash = hash;
        }
        if (plan.filterValid)
            plan.filter.add(hash);
        if (alone && rowId != -1) {
            if (!memoRows_.count(rowId)) {
                makeRoomForKnownRow();
                std::vector<StoredValue>& row = memoRows_[rowId];
                row.resize(size_t(columns_.size()));
                for (int column = 0; column < columns_.size(); ++column)
                    row[size_t(column)] = valueAt(column);
                it = plan.memo.find(hash);
            }
            MemoEntry& entry = it != plan.memo.end() ? it->second : plan.memo[hash];
            entry.row = rowId;
            if (PendingRow* pending = pendingRow(rowId))
                pending->memoKeys.push_back(hash);
            entry.key.resize(plan.columns.size());
            for (size_t i = 0; i < plan.columns.size(); ++i)
                entry.key[i] = valueAt(plan.columns[i]);
        } else if (it != plan.memo.end() && (inserted || it->second.row != rowId)) {
            // The memo's row is no longer the only one that may have this key.
            plan.memo.erase(it);
        }
    }
}

void SqlTable::cancel()
{
    clearEdit();
}

void SqlTable::storeRow(const SqlStatement& q, int firstColumn)
{
    const qsizetype count = columns_.size();
    const qsizetype available = std::min<qsizetype>(count, q.columnCount() - firstColumn);
    for (qsizetype i = 0; i < count; ++i) {
        StoredValue& v = stored_[size_t(i)];
        v.type = i < available ? q.columnType(firstColumn + int(i)) : SQLITE_NULL;
        switch (v.type) {
        case SQLITE_INTEGER:
            v.integer = q.int64(firstColumn + int(i));
            break;
        case SQLITE_FLOAT:
            v.real = q.real(firstColumn + int(i));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            qsizetype size = 0;
            const char* data = q.utf8(firstColumn + int(i), size);
            v.bytes.resize(size);
            if (size > 0)
                std::memcpy(v.bytes.data(), data, size_t(size));
            break;
        }
        default:
            break;
        }
    }
    storedEpoch_ = db_->writeEpoch();
    storedChanges_ = db_->changeStamp();
}

void SqlTable::readRow()
{
    resolveRowId();
    SqlStatement& q = db_->cached("SELECT * FROM " + qualifiedName().toUtf8() + " WHERE rowid=?");
    q.bindInt64(1, rowId_);
    if (q.step()) {
        storeRow(q, 0);
    } else {
        for (StoredValue& v : stored_)
            v.type = SQLITE_NULL;
        storedEpoch_ = db_->writeEpoch();
        storedChanges_ = db_->changeStamp();
    }
    q.reset();
    storedRowId_ = rowId_;
}

void SqlTable::loadRow()
{
    if (rowLoaded_)
        return;
    settlePendingRows();
    // The values a locate read with the row serve while nothing can have changed them.
    if (!storedRowIsCurrent())
        readRow();
    rowLoaded_ = true;
}

QVariant SqlTable::field(QStringView column)
{
    return field(requireColumn(column));
}

QVariant SqlTable::field(int column)
{
    checkOpen();
    if (column < 0 || column >= columns_.size())
        throw SqlError(QStringLiteral("%1: no column %2").arg(tableName_).arg(column));
    if (waitingRow_ >= 0 && state_ != State::Insert && (state_ == State::Browse || !editSet_[column]))
        writeWaitingRows(); // the stored row is read back
    if (state_ != State::Browse && editSet_[column]) {
        const EditValue& e = edit_[size_t(column)];
        switch (e.kind) {
        case EditValue::Int:
            return QVariant(int(e.integer));
        case EditValue::LongLong:
            return QVariant(qlonglong(e.integer));
        case EditValue::Double:
            return QVariant(e.real);
        case EditValue::Text:
            return QVariant(e.text);
        case EditValue::Variant:
            break;
        }
        return e.variant;
    }
    if (state_ == State::Insert || !hasRow())
        return QVariant();
    loadRow();
    if (stored_[size_t(column)].type == UnknownValue)
        readRow(); // a value this handle wrote without knowing how the column stored it
    const StoredValue& v = stored_[size_t(column)];
    switch (v.type) {
    case SQLITE_INTEGER:
        return QVariant(qint64(v.integer));
    case SQLITE_FLOAT:
        return QVariant(v.real);
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(v.bytes));
    case SQLITE_BLOB:
        return QVariant(v.bytes);
    default:
        return QVariant();
    }
}

void SqlTable::deleteRow()
{
    checkOpen();
    if (waitingRow_ >= 0)
        writeWaitingRows();
    resolveRowId();
    if (!hasRow())
        throw SqlError(QStringLiteral("%1: no current row to delete").arg(tableName_));
    SqlStatement* q = nullptr;
    {
        OwnSqlScope own(ownSql_);
        q = &db_->cached("DELETE FROM " + qualifiedName().toUtf8() + " WHERE rowid=?");
    }
    q->bindInt64(1, rowId_);
    q->execute();
    memoRows_.erase(rowId_); // what the plans' memos say of it is no longer found
    forgetQueuedRows();
    if (rowId_ == lastRow_)
        lastRow_ = -1;
    rowId_ = -1;
    rowLoaded_ = false;
    clearEdit();
}

// ---- waiting rows ----

int64_t SqlTable::rowId()
{
    if (waitingRow_ >= 0)
        writeWaitingRows();
    resolveRowId();
    return rowId_;
}

void SqlTable::setRowsWaitForCommit(bool wait)
{
    if (!wait)
        writeWaitingRows();
    rowsWait_ = wait;
}

bool SqlTable::rowsCanWait() const
{
    if (!rowsWait_ || !isOpen() || columns_.size() > 64 || db_->transactionDepth() != 1 || !db_->inWriteTransaction())
        return false;
    // A unique index would refuse a row at its insert: such rows are written at once.
    for (const SqlIndex& index : indexes_)
        if (index.unique)
            return false;
    return true;
}

bool SqlTable::valueCanWait(int column) const
{
    const EditValue& e = edit_[size_t(column)];
    switch (waitKind_[size_t(column)]) {
    case WaitKind::Text:
        if (e.kind == EditValue::Text)
            return WaitableText(e.text);
        return e.kind == EditValue::Variant && VariantText(e.variant);
    case WaitKind::Integer: {
        int64_t integer = 0;
        return e.kind == EditValue::Int || e.kind == EditValue::LongLong ||
               (e.kind == EditValue::Variant && VariantInteger(e.variant, integer));
    }
    case WaitKind::None:
        break;
    }
    return false;
}

bool SqlTable::keyCanWait(const std::vector<int>& columns, const QVariant* values) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        int64_t integer = 0;
        switch (waitKind_[size_t(columns[i])]) {
        case WaitKind::Text:
            if (!VariantText(values[i]))
                return false;
            break;
        case WaitKind::Integer:
            if (!VariantInteger(values[i], integer))
                return false;
            break;
        case WaitKind::None:
            return false;
        }
    }
    return true;
}

void SqlTable::registerWaiting()
{
    if (!waitRegistered_) {
        db_->addWaitingRows(this);
        waitRegistered_ = true;
    }
}

bool SqlTable::addWaitingRow()
{
    const qsizetype count = columns_.size();
    for (qsizetype i = 0; i < count; ++i)
        if (editSet_[i] && !valueCanWait(int(i)))
            return false;
    const size_t row = waitingSet_.size();
    waitingSet_.push_back(0); // editWaitingRow() marks the columns as it fills them in
    waitingTexts_.resize(waitingTexts_.size() + size_t(textSlots_));
    waitingIntegers_.resize(waitingIntegers_.size() + size_t(integerSlots_));
    waitingRow_ = int64_t(row);
    rowId_ = -1;
    rowLoaded_ = false;
    const bool indexed = waitingKeyIndexed_;
    waitingKeyIndexed_ = false; // the row is filled in below, then indexed
    editWaitingRow(true);
    if (indexed) {
        waitingKeyIndexed_ = true;
        if (waitingKeyComplete(row))
            waitingByKey_.add(waitingKeyHash(row), uint32_t(row));
    }
    registerWaiting();
    // The section-time message follows its row within a few rows: the oldest half of a long wait
    // goes in early, so a drain of any size holds only a few thousand rows. A failure leaves
    // them waiting for the commit, which reports it.
    if (waitingSet_.size() > MaxWaitingRows) {
        try {
            writeOldestWaitingRows(waitingSet_.size() / 2);
        } catch (const SqlError&) {
        }
    }
    return true;
}

bool SqlTable::editWaitingRow(bool valuesChecked)
{
    const qsizetype count = columns_.size();
    for (qsizetype i = 0; i < count && !valuesChecked; ++i)
        if (editSet_[i] && !valueCanWait(int(i)))
            return false;
    const size_t row = size_t(waitingRow_);
    const bool indexed = waitingKeyIndexed_ && waitingKeyComplete(row);
    const size_t before = indexed ? waitingKeyHash(row) : 0;
    uint32_t* texts = waitingTexts_.data() + row * size_t(textSlots_);
    int64_t* integers = waitingIntegers_.data() + row * size_t(integerSlots_);
    for (qsizetype i = 0; i < count; ++i) {
        if (!editSet_[i])
            continue;
        const EditValue& e = edit_[size_t(i)];
        const int slot = waitSlot_[size_t(i)];
        if (waitKind_[size_t(i)] == WaitKind::Text) {
            // The edit of a row mostly sets the texts it holds again.
            const QString& text = e.kind == EditValue::Text ? e.text : *VariantText(e.variant);
            if (!((waitingSet_[row] >> i) & 1) || !SameChars(textPool_[texts[slot]], text))
                texts[slot] = internText(text, int(i));
        } else if (e.kind == EditValue::Variant)
            VariantInteger(e.variant, integers[slot]);
        else
            integers[slot] = e.integer;
        waitingSet_[row] |= uint64_t(1) << i;
    }
    if (waitingKeyIndexed_) {
        const bool complete = waitingKeyComplete(row);
        const size_t after = complete ? waitingKeyHash(row) : 0;
        if (indexed != complete || before != after) {
            if (indexed)
                waitingByKey_.remove(before, uint32_t(row));
            if (complete)
                waitingByKey_.add(after, uint32_t(row));
        }
    }
    return true;
}

bool SqlTable::waitingKeyComplete(size_t row) const
{
    for (int column : waitingKeyColumns_)
        if (!(waitingSet_[row] & (uint64_t(1) << column)))
            return false; // null: no locate value of a waiting kind matches it
    return true;
}

size_t SqlTable::waitingKeyHash(size_t row) const
{
    size_t hash = 0;
    for (int column : waitingKeyColumns_) {
        const int slot = waitSlot_[size_t(column)];
        hash =
            CombineHash(hash, waitKind_[size_t(column)] == WaitKind::Text
                                  ? textPoolHash_[waitingTexts_[row * size_t(textSlots_) + size_t(slot)]]
                                  : std::hash<int64_t>()(waitingIntegers_[row * size_t(integerSlots_) + size_t(slot)]));
    }
    return hash;
}

void SqlTable::indexWaitingRows(const std::vector<int>& columns)
{
    if (waitingKeyIndexed_ && waitingKeyColumns_ == columns)
        return;
    waitingKeyColumns_ = columns;
    waitingByKey_.clear();
    for (size_t row = 0; row < waitingSet_.size(); ++row)
        if (waitingKeyComplete(row))
            waitingByKey_.add(waitingKeyHash(row), uint32_t(row));
    waitingKeyIndexed_ = true;
}

int64_t SqlTable::findWaitingRow(const std::vector<int>& columns, const QVariant* values)
{
    indexWaitingRows(columns);
    size_t hash = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        int64_t integer = 0;
        if (waitKind_[size_t(columns[i])] == WaitKind::Text)
            hash = CombineHash(hash, HashOfText(*VariantText(values[i])));
        else {
            VariantInteger(values[i], integer);
            hash = CombineHash(hash, std::hash<int64_t>()(integer));
        }
    }
    int64_t found = -1;
    waitingByKey_.forEach(hash, [&](size_t row) {
        if (found >= 0 && int64_t(row) > found)
            return; // the first match in row order is wanted
        bool same = true;
        for (size_t i = 0; i < columns.size() && same; ++i) {
            const size_t column = size_t(columns[i]);
            const int slot = waitSlot_[column];
            if (waitKind_[column] == WaitKind::Text) {
                same = textPool_[waitingTexts_[row * size_t(textSlots_) + size_t(slot)]] == *VariantText(values[i]);
            } else {
                int64_t integer = 0;
                VariantInteger(values[i], integer);
                same = waitingIntegers_[row * size_t(integerSlots_) + size_t(slot)] == integer;
            }
        }
        if (same)
            found = int64_t(row);
    });
    return found;
}

void SqlTable::clearWaitingRows()
{
    waitingSet_.clear();
    waitingTexts_.clear();
    waitingIntegers_.clear();
    // Queued rows keep their texts in the pool, while it stays small.
    if (!queuedRows_.empty() && textPool_.size() > MaxPooledTexts)
        forgetQueuedRows();
    if (queuedRows_.empty()) {
        textPool_.clear();
        textPoolHash_.clear();
        std::fill(textPoolIndex_.begin(), textPoolIndex_.end(), 0);
        lastText_.assign(TextCacheSlots, UINT32_MAX);
    }
    waitingByKey_.clear();
    waitingKeyIndexed_ = false;
    waitingRow_ = -1;
    if (waitRegistered_) {
        db_->removeWaitingRows(this);
        waitRegistered_ = false;
    }
}

void SqlTable::dropWaitingRows()
{
    forgetQueuedRows(); // the rollback took back their inserts too
    clearWaitingRows();
}

void SqlTable::writeWaitingRows()
{
    writeOldestWaitingRows(waitingSet_.size());
}

void SqlTable::eraseOldestWaitingRows(size_t count)
{
    waitingSet_.erase(waitingSet_.begin(), waitingSet_.begin() + std::ptrdiff_t(count));
    waitingTexts_.erase(waitingTexts_.begin(), waitingTexts_.begin() + std::ptrdiff_t(count * size_t(textSlots_)));
    waitingIntegers_.erase(waitingIntegers_.begin(),
                           waitingIntegers_.begin() + std::ptrdiff_t(count * size_t(integerSlots_)));
    if (waitingRow_ >= 0)
        waitingRow_ -= int64_t(count);
    waitingByKey_.clear();
    waitingKeyIndexed_ = false;
    if (!waitingSet_.empty())
        registerWaiting();
}

void SqlTable::writeOldestWaitingRows(size_t howMany)
{
    if (waitingSet_.empty())
        return;
    // The statements below name the table: the connection must not ask for the rows meanwhile.
    if (waitRegistered_) {
        db_->removeWaitingRows(this);
        waitRegistered_ = false;
    }
    const size_t waiting = waitingSet_.size();
    const size_t count = std::min(howMany, waiting);
    const int64_t current = waitingRow_;
    const bool inTransaction = db_->isOpen() && db_->inWriteTransaction();
    lastRow_ = -1; // the rows go after it
    size_t written = 0;
    try {
        if (!db_->isOpen() || db_->generation() != openGeneration_)
            throw SqlError(QStringLiteral("Database is not open"));
        QByteArray set(columns_.size(), 0);
        const bool noteRows = shortcutsAllowed_ && !plans_.empty();
        // The rows are kept as queued rows, by the columns of the last locate, while their
        // inserts are queued.
        const LocatePlan* watched = noteRows && db_->writesDeferred() && lastPlan_ ? lastPlan_ : nullptr;
        if (watched &&
            std::find(watched->columns.begin(), watched->columns.end(), rowIdColumn_) != watched->columns.end())
            watched = nullptr;
        if (watched && queuedColumns_ != watched->columns) {
            forgetQueuedRows();
            queuedColumns_ = watched->columns;
        }
        // Each text's UTF-8 is made once, when a row first binds it.
        std::vector<QByteArray> utf8(textPool_.size());
        std::vector<bool> converted(textPool_.size(), false);
        for (; written < count; ++written) {
            const uint64_t columns = waitingSet_[written];
            SqlStatement* q = nullptr;
            for (const auto& [mask, statement] : waitingInserts_)
                if (mask == columns)
                    q = statement;
            if (!q) {
                for (qsizetype i = 0; i < columns_.size(); ++i)
                    set[i] = char((columns >> i) & 1);
                q = &postStatement(set, true);
                waitingInserts_.emplace_back(columns, q);
            }
            const uint32_t* texts = waitingTexts_.data() + written * size_t(textSlots_);
            const int64_t* integers = waitingIntegers_.data() + written * size_t(integerSlots_);
            int parameter = 0;
            for (uint64_t rest = columns; rest; rest &= rest - 1) {
                const int column = std::countr_zero(rest);
                const int slot = waitSlot_[size_t(column)];
                if (waitKind_[size_t(column)] == WaitKind::Text) {
                    const uint32_t text = texts[slot];
                    if (!converted[text]) {
                        ToUtf8(textPool_[text], utf8[text]);
                        converted[text] = true;
                    }
                    q->bindStaticUtf8(++parameter, utf8[text].constData(), utf8[text].size());
                } else {
                    q->bindInt64(++parameter, integers[slot]);
                }
            }
            const bool isCurrent = int64_t(written) == waitingRow_;
            const int64_t standIn = isCurrent || watched ? receivePendingRow() : -1;
            db_->tagNextWrite(this, columns);
            while (q->step()) {
            }
            q->rewind();
            if (standIn != -1)
                pendingRows_.back().ticket = db_->writeTicket();
            bool firstWithKey = false;
            uint64_t keyHash = 0;
            if (noteRows)
                noteWrittenRow(
                    -1, true,
                    [&](int column) -> const StoredValue& {
                        StoredValue& v = written_[size_t(column)];
                        const int slot = waitSlot_[size_t(column)];
                        if (!((columns >> column) & 1)) {
                            v.type = column == rowIdColumn_ ? UnknownValue : SQLITE_NULL;
                        } else if (waitKind_[size_t(column)] == WaitKind::Text) {
                            v.type = SQLITE_TEXT;
                            v.bytes = utf8[texts[slot]];
                        } else {
                            v.type = SQLITE_INTEGER;
                            v.integer = integers[slot];
                        }
                        return v;
                    },
                    [](int) { return true; }, watched, &firstWithKey, &keyHash);
            if (firstWithKey)
                keepQueuedRow(written, standIn, keyHash);
            if (isCurrent) {
                rowId_ = standIn;
                rowLoaded_ = false;
                waitingRow_ = -1;
            }
        }
    } catch (const SqlError& e) {
        forgetQueuedRows();
        // Rows the failure rolled back wait again with the rest.
        const bool rolledBack = inTransaction && !db_->inWriteTransaction();
        if (rolledBack) {
            written = 0;
            waitingRow_ = current;
            if (current >= 0)
                rowId_ = -1;
        }
        eraseOldestWaitingRows(written);
        throw SqlError(QStringLiteral("%1 of %2 rows of %3 waiting for the commit not written: %4")
                           .arg(waitingSet_.size())
                           .arg(waiting)
                           .arg(tableName_, e.text()),
                       e.code());
    }
    if (count == waiting)
        clearWaitingRows();
    else
        eraseOldestWaitingRows(count);
}

void SqlTable::RowsByKey::clear()
{
    std::fill(heads_.begin(), heads_.end(), 0);
    count_ = 0;
}

void SqlTable::RowsByKey::add(size_t hash, uint32_t row)
{
    if (count_ >= heads_.size() / 2) {
        // Twice the buckets: the rows of each old chain go to their new ones.
        std::vector<uint32_t> old(std::max<size_t>(heads_.size() * 2, 1024), 0);
        old.swap(heads_);
        shift_ = 64 - std::countr_zero(heads_.size());
        for (uint32_t first : old)
            for (uint32_t at = first; at;) {
                const uint32_t following = next_[at - 1];
                uint32_t& head = heads_[bucket(hashes_[at - 1])];
                next_[at - 1] = head;
                head = at;
                at = following;
            }
    }
    if (row >= next_.size()) {
        next_.resize(size_t(row) + 1);
        hashes_.resize(size_t(row) + 1);
    }
    uint32_t& head = heads_[bucket(hash)];
    next_[row] = head;
    hashes_[row] = hash;
    head = row + 1;
    ++count_;
}

void SqlTable::RowsByKey::remove(size_t hash, uint32_t row)
{
    if (heads_.empty())
        return;
    for (uint32_t* link = &heads_[bucket(hash)]; *link; link = &next_[*link - 1])
        if (*link == row + 1) {
            *link = next_[row];
            --count_;
            return;
        }
}

void SqlTable::takeBackRefusedRows(std::vector<SqlRefusedRow>&& rows)
{
    // Each row goes back in the layout it was queued from: its tag is the set of its columns and
    // its values come in column order.
    std::vector<uint64_t> sets;
    std::vector<uint32_t> texts;
    std::vector<int64_t> integers;
    size_t dropped = 0;
    for (const SqlRefusedRow& row : rows) {
        bool fits = isOpen() && (columns_.size() >= 64 || (row.tag >> columns_.size()) == 0) &&
                    size_t(std::popcount(row.tag)) == row.values.size();
        std::vector<uint32_t> rowTexts(size_t(textSlots_), 0);
        std::vector<int64_t> rowIntegers(size_t(integerSlots_), 0);
        size_t i = 0;
        for (uint64_t rest = row.tag; rest && fits; rest &= rest - 1, ++i) {
            const int column = std::countr_zero(rest);
            const SqlRefusedRow::Value& value = row.values[i];
            const int slot = waitSlot_[size_t(column)];
            if (waitKind_[size_t(column)] == WaitKind::Text && value.type == SQLITE_TEXT)
                rowTexts[size_t(slot)] = internText(QString::fromUtf8(value.text), column);
            else if (waitKind_[size_t(column)] == WaitKind::Integer && value.type == SQLITE_INTEGER)
                rowIntegers[size_t(slot)] = value.integer;
            else
                fits = false;
        }
        if (!fits) {
            ++dropped;
            continue;
        }
        sets.push_back(row.tag);
        texts.insert(texts.end(), rowTexts.begin(), rowTexts.end());
        integers.insert(integers.end(), rowIntegers.begin(), rowIntegers.end());
    }
    if (dropped > 0)
        qWarning() << "*** Error in SqlTable:" << dropped << "refused rows of" << tableName_
                   << "no longer fit the table and are not written";
    if (sets.empty())
        return;
    waitingSet_.insert(waitingSet_.begin(), sets.begin(), sets.end());
    waitingTexts_.insert(waitingTexts_.begin(), texts.begin(), texts.end());
    waitingIntegers_.insert(waitingIntegers_.begin(), integers.begin(), integers.end());
    if (waitingRow_ >= 0)
        waitingRow_ += int64_t(sets.size());
    waitingByKey_.clear();
    waitingKeyIndexed_ = false;
    registerWaiting();
}

uint32_t SqlTable::internText(const QString& text, int column)
{
    // The pool shares the characters it keeps, so the same characters are the same text: the
    // writers pass the same few texts (a car's number, the session code) again and again.
    const uint64_t key = (uint64_t(quintptr(text.constData())) ^ uint64_t(column)) * 0x9E3779B97F4A7C15ull;
    uint32_t& last = lastText_[size_t(key >> 55) % TextCacheSlots];
    if (last < textPool_.size() && textPool_[last].constData() == text.constData() &&
        textPool_[last].size() == text.size())
        return last;
    // Otherwise the text is looked up by its characters in an open-addressed table of places + 1,
    // kept at most half full.
    if (textPoolIndex_.size() < 2 * (textPool_.size() + 1)) {
        std::vector<uint32_t> index(std::max<size_t>(64, textPoolIndex_.size() * 2), 0);
        for (uint32_t place = 0; place < textPool_.size(); ++place) {
            size_t at = textPoolHash_[place] & (index.size() - 1);
            while (index[at])
                at = (at + 1) & (index.size() - 1);
            index[at] = place + 1;
        }
        textPoolIndex_.swap(index);
    }
    const size_t hash = HashOfText(text);
    const size_t mask = textPoolIndex_.size() - 1;
    size_t at = hash & mask;
    for (; textPoolIndex_[at]; at = (at + 1) & mask) {
        const uint32_t place = textPoolIndex_[at] - 1;
        if (textPoolHash_[place] == hash && SameChars(textPool_[place], text))
            return last = place;
    }
    const uint32_t place = uint32_t(textPool_.size());
    textPool_.push_back(text);
    textPoolHash_.push_back(hash);
    textPoolIndex_[at] = place + 1;
    return last = place;
}

// ---- queued rows ----

void SqlTable::keepQueuedRow(size_t waitingRow, int64_t standIn, uint64_t hash)
{
    if (queuedRows_.size() >= MaxQueuedRows) {
        // The older half goes; the rest is indexed anew by its new places.
        const size_t gone = queuedRows_.size() / 2;
        queuedRows_.erase(queuedRows_.begin(), queuedRows_.begin() + std::ptrdiff_t(gone));
        queuedHashes_.erase(queuedHashes_.begin(), queuedHashes_.begin() + std::ptrdiff_t(gone));
        queuedSet_.erase(queuedSet_.begin(), queuedSet_.begin() + std::ptrdiff_t(gone));
        queuedTexts_.erase(queuedTexts_.begin(), queuedTexts_.begin() + std::ptrdiff_t(gone * size_t(textSlots_)));
        queuedIntegers_.erase(queuedIntegers_.begin(),
                              queuedIntegers_.begin() + std::ptrdiff_t(gone * size_t(integerSlots_)));
        firstQueuedRow_ += int64_t(gone);
        queuedByKey_.clear();
        for (size_t at = 0; at < queuedRows_.size(); ++at)
            if (queuedRows_[at] != -1)
                queuedByKey_.add(size_t(queuedHashes_[at]), uint32_t(at));
    }
    const size_t at = queuedRows_.size();
    queuedRows_.push_back(standIn);
    queuedHashes_.push_back(hash);
    queuedSet_.push_back(waitingSet_[waitingRow]);
    const auto texts = waitingTexts_.begin() + std::ptrdiff_t(waitingRow * size_t(textSlots_));
    queuedTexts_.insert(queuedTexts_.end(), texts, texts + textSlots_);
    const auto integers = waitingIntegers_.begin() + std::ptrdiff_t(waitingRow * size_t(integerSlots_));
    queuedIntegers_.insert(queuedIntegers_.end(), integers, integers + integerSlots_);
    queuedByKey_.add(size_t(hash), uint32_t(at));
    pendingRow(standIn)->queued = firstQueuedRow_ + int64_t(at);
}

bool SqlTable::findQueuedRow(const LocatePlan& plan, uint64_t hash)
{
    if (queuedRows_.empty() || plan.columns != queuedColumns_ || orderBy_ != QLatin1String("rowid"))
        return false;
    const auto valueIs = [&](size_t at, int column, const StoredValue& k) {
        if (!((queuedSet_[at] >> column) & 1))
            return k.type == SQLITE_NULL;
        const int slot = waitSlot_[size_t(column)];
        if (waitKind_[size_t(column)] == WaitKind::Text)
            return k.type == SQLITE_TEXT &&
                   SameText(textPool_[queuedTexts_[at * size_t(textSlots_) + size_t(slot)]], k.bytes);
        return k.type == SQLITE_INTEGER && k.integer == queuedIntegers_[at * size_t(integerSlots_) + size_t(slot)];
    };
    int64_t found = -1;
    queuedByKey_.forEach(size_t(hash), [&](size_t at) {
        if (queuedRows_[at] == -1 || (found >= 0 && int64_t(at) > found))
            return;
        bool same = true;
        for (size_t i = 0; i < plan.columns.size() && same; ++i)
            same = valueIs(at, plan.columns[i], locateKey_[i]);
        if (same)
            found = int64_t(at);
    });
    if (found < 0)
        return false;
    // The row as the file holds it: texts and integers as they were bound, nulls elsewhere.
    const size_t at = size_t(found);
    clearEdit();
    waitingRow_ = -1;
    rowId_ = queuedRows_[at];
    rowLoaded_ = false;
    for (size_t column = 0; column < stored_.size(); ++column) {
        StoredValue& v = stored_[column];
        v.integer = 0;
        v.real = 0;
        const int slot = waitSlot_[column];
        if (int(column) == rowIdColumn_) {
            v.type = rowId_ >= 0 ? SQLITE_INTEGER : UnknownValue;
            v.integer = rowId_;
        } else if (!((queuedSet_[at] >> column) & 1)) {
            v.type = SQLITE_NULL;
        } else if (waitKind_[column] == WaitKind::Text) {
            v.type = SQLITE_TEXT;
            ToUtf8(textPool_[queuedTexts_[at * size_t(textSlots_) + size_t(slot)]], v.bytes);
        } else {
            v.type = SQLITE_INTEGER;
            v.integer = queuedIntegers_[at * size_t(integerSlots_) + size_t(slot)];
        }
    }
    storedRowId_ = rowId_;
    storedEpoch_ = db_->writeEpoch();
    storedChanges_ = db_->changeStamp();
    return true;
}

void SqlTable::dropQueuedRowsWithKey(const std::vector<StoredValue>* before, const std::vector<StoredValue>& after)
{
    if (queuedRows_.empty())
        return;
    std::vector<size_t> matches;
    for (const std::vector<StoredValue>* values : {before, &after}) {
        uint64_t hash = 0;
        for (size_t i = 0; values && i < queuedColumns_.size(); ++i) {
            const StoredValue& v = (*values)[size_t(queuedColumns_[i])];
            if (v.type == UnknownValue)
                values = nullptr;
            else
                hash = AddKeyValue(hash, KeyValueOf(v));
        }
        if (!values) {
            forgetQueuedRows(); // a key not known may be any
            return;
        }
        queuedByKey_.forEach(size_t(hash), [&](size_t at) { matches.push_back(at); });
    }
    for (size_t at : matches) {
        if (queuedRows_[at] == -1)
            continue;
        queuedByKey_.remove(size_t(queuedHashes_[at]), uint32_t(at));
        queuedRows_[at] = -1;
    }
}

void SqlTable::forgetQueuedRows()
{
    if (queuedRows_.empty())
        return;
    firstQueuedRow_ += int64_t(queuedRows_.size());
    queuedRows_.clear();
    queuedHashes_.clear();
    queuedSet_.clear();
    queuedTexts_.clear();
    queuedIntegers_.clear();
    queuedByKey_.clear();
}
