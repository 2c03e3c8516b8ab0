#pragma once

// A handle on one table of a database, used the way the lap engine and the decoders write rows:
// locate a row by the values of some columns, edit it or insert a new one, set column values,
// post. The handle keeps a current row (by row number), a current index that orders it, and an
// edit buffer; all SQL is prepared once per column set and reused through the connection's
// statement cache.
//
// Column names come from the table itself and are checked before they reach SQL; values are
// always bound parameters. Closing or reconnecting the database closes the handle.
//
// Waiting rows (setRowsWaitForCommit): a table whose rows are mostly inserted and then edited
// within one transaction can keep its new rows in memory until the transaction ends, so that
// each is inserted once with its final values and every index is updated once. While the
// connection's outermost transaction is open, an inserted row waits; a locate that finds no
// stored row looks among the waiting rows (in their order: they come after every stored row by
// row number) and an edit of a waiting row changes it in memory. Anything else that would see
// the rows (navigation, reading a field of a waiting row, a locate in another index order, a
// value of a type the column would convert, SQL that names the table, the commit, a savepoint,
// closing the connection) has them inserted first, in their order, so the table ends up exactly
// as if each row had been written at once. A few thousand rows wait at most: the oldest half of a
// longer wait is inserted early.
//
// Locates without SQL: inside a write transaction (no other connection writes then) a locate by
// texts of text columns, integers of integer columns and nulls is answered without asking SQLite
// where the handle knows the answer for certain. Each locate plan keeps a filter over its columns'
// values in every stored row (built by reading the table once, then fed by every row this handle
// writes): a key the filter has never seen matches no stored row. And a memo keeps the rows SQLite
// found as the only match of their key, with every value, kept up to date by this handle's own
// edits: the next locate of the same key is that row. Whatever the handle does not see makes it
// forget (SQL through the connection that may change the table, another handle of the table, a
// rollback, another connection's commit); then it asks SQLite again, as it always did.
//
// Queued rows: while writes are queued to the database thread, the waiting rows written at a
// commit are kept in memory a while longer, each with the stand-in for its row number. A row whose
// key in the last locate's columns no stored row had when it was written is the first row with
// that key: a locate of that key in a later transaction is answered from it without waiting for
// the queue, as long as nothing since may have given an earlier row the key (an edit by this
// handle with that key before or after, a deleted row, or anything that makes the memo forget).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "sessiondb/sqlite.h"
#include "sessiondb/sqlschema.h"

#include <unordered_map>

// The number types SqlTable::setField keeps as they are (other types go in as a QVariant).
template <class T>
concept SqlPlainNumber = std::same_as<T, int> || std::same_as<T, qlonglong> || std::same_as<T, double>;

class SqlTable final : public SqlWaitingRows
{
public:
    enum class State { Browse, Edit, Insert };

    // inMemory: the table is a temporary table of the connection (gone when it closes).
    SqlTable(SqlDatabase& db, QString tableName, bool inMemory = false);
    // Writes rows still waiting (a failure is logged).
    ~SqlTable();
    SqlTable(const SqlTable&) = delete;
    SqlTable& operator=(const SqlTable&) = delete;

    // Lets inserted rows wait for the transaction's end (see above). Off by default.
    void setRowsWaitForCommit(bool wait);
    bool rowsWaitForCommit() const { return rowsWait_; }
    // Rows inserted and not written yet.
    size_t waitingRowCount() const { return waitingSet_.size(); }
    // Inserts the waiting rows now, in their order. Throws SqlError when one cannot be written;
    // the rows not written keep waiting (all of them when the failure rolled the transaction
    // back) and the error says how many.
    void writeWaitingRows() override;
    void dropWaitingRows() override;
    const QString& waitingTableName() const override { return tableName_; }
    void tableChangedElsewhere(bool lasting) override;
    void takeBackRefusedRows(std::vector<SqlRefusedRow>&& rows) override;

    SqlDatabase& database() const { return *db_; }
    const QString& databaseName() const;
    const QString& tableName() const { return tableName_; }
    void setTableName(const QString& name); // closes the table
    bool inMemory() const { return inMemory_; }
    QString schemaName() const;

    bool exists() const;
    // Creates the table and its indexes (in memory when the handle is).
    void create(const SqlTableSchema& schema);

    // Opening reads the table's columns and indexes and moves to the first row in index order.
    void open();
    void close();
    bool isOpen() const;
    // Deletes every row; the table may be open or closed.
    void empty();

    // Columns of the open table, in table order.
    const QStringList& columnNames() const { return columns_; }
    int columnIndex(QStringView name) const; // -1 when the table has no such column
    // Changes at every open(), unique among all tables: column numbers found under one value
    // stay valid while it does not change.
    uint64_t columnsId() const { return columnsId_; }
    bool hasColumn(QStringView name) const { return columnIndex(name) >= 0; }

    // The index that orders first(), last() and locate(): "Primary" is the row number order,
    // other names are the table's own index names (the catalogue's, or a sort index's).
    void setCurrentIndex(const QString& name);
    const QString& currentIndex() const { return currentIndex_; }
    QStringList indexNames() const; // names of the table's indexes, "Primary" first
    const QList<SqlIndex>& indexes() const { return indexes_; }
    // ORDER BY text of the current index, for readers that run their own queries.
    QString orderByClause() const;
    // Re-reads the table's indexes (after one was created).
    void refreshIndexes();
    // Columns in the order of how well one value picks out few rows: a locate uses the index
    // whose leading columns it covers best, and this order breaks ties between indexes.
    void setSelectiveColumns(const QStringList& columns);

    // Navigation drops an unposted edit. Each returns whether there is a current row.
    bool first();
    bool last();
    // Finds the first row (in current index order) whose columns equal the values exactly (a null
    // value matches null). Columns as a list or as one text separated by ';'. A row that is not
    // found leaves the current row where it was.
    bool locate(const QStringList& columns, const QVariantList& values);
    bool locate(const QString& columns, const QVariantList& values);
    bool locate(const QString& columns, std::initializer_list<QVariant> values);
    // Finds the first row whose columns equal the values (as locate does) and edits it, or inserts
    // a new row when there is none. Returns whether a row was found.
    bool EditOrInsert(const QString& columns, std::initializer_list<QVariant> values);
    // The value of resultColumn in the first row that matches, or null; does not move.
    QVariant lookup(const QString& columns, const QVariantList& values, const QString& resultColumn);
    bool hasRow() const { return rowId_ >= 0 || waitingRow_ >= 0 || IsPendingRow(rowId_); }
    // The current row's number (a waiting current row is written first to have one).
    int64_t rowId();
    int64_t recordCount();

    // Editing: edit() the current row or insert() a new one, set values, post(). Inside a
    // transaction, an edit writes the columns whose value differs from the stored one, and the set
    // columns that no index holds (an edit that changes nothing writes nothing), so indexes over
    // unchanged columns are left alone.
    void edit();
    void insert();
    void setField(QStringView column, const QVariant& value);
    void setField(int column, const QVariant& value);
    void setField(QStringView column, QVariant&& value);
    void setField(int column, QVariant&& value);
    // The same for the value types the row writers use most, kept without a QVariant: a text,
    // and exactly an int, a qlonglong or a double (field() gives them back as those types).
    void setField(QStringView column, const QString& value);
    void setField(int column, const QString& value);
    // Feed bytes stay Latin-1 text, as a QVariant holding them gives.
    void setField(QStringView column, const QByteArray& value) { setField(column, QVariant(value)); }
    void setField(int column, const QByteArray& value) { setField(column, QVariant(value)); }
    template <class T>
    requires SqlPlainNumber<T>
    void setField(QStringView column, T value) { setNumber(requireColumn(column), value); }
    template <class T>
    requires SqlPlainNumber<T>
    void setField(int column, T value) { setNumber(column, value); }
    void post();
    void cancel();
    State state() const { return state_; }
    // A column of the current row (with the unposted edit applied); null without a row.
    QVariant field(QStringView column);
    QVariant field(int column);
    // Deletes the current row; there is no current row afterwards.
    void deleteRow();

private:
    // A set of key hashes that answers "certainly not in the set" or "maybe": blocks of 256 bits,
    // 8 bits set for a key, 4 keys a block; a full level gets one twice its size after it.
    class KeyFilter
    {
    public:
        void reset(size_t expectedKeys);
        void add(uint64_t hash);
        bool mayHold(uint64_t hash) const;

    private:
        struct Level
        {
            std::vector<uint32_t> words; // 8 a block
            size_t capacity = 0;
        };
        std::vector<Level> levels_;
        size_t lastCount_ = 0;
    };
    struct StoredValue;
    struct MemoEntry
    {
        int64_t row = -1;
        std::vector<StoredValue> key;
    };
    struct LocatePlan
    {
        std::vector<int> columns;      // table column of each value, in the caller's order
        QByteArray fromWhere;          // " FROM ... WHERE ..." with one parameter per value
        SqlStatement* probe = nullptr; // rowid and columns of up to two matches in no particular order
        SqlStatement* first = nullptr; // rowid and columns of the first match in current index order
        // The filter holds the key of every stored row while valid; once invalid it is built
        // again after rebuildAfter locates asked SQLite (-1: decide at the next locate).
        KeyFilter filter;
        bool filterValid = false;
        int64_t sqlLocates = 0;
        int64_t rebuildAfter = -1;
        bool smallTable = false; // the table had few rows when the filter was last built
        // The memo: key hash -> the key and the row that alone among the stored rows may have it
        // (no stored row has it when that row's values say otherwise now, or when the row is -1).
        std::unordered_map<uint64_t, MemoEntry> memo;
    };
    // A value as the file holds it: its SQLite type and its integer, real, or text (UTF-8) or blob
    // bytes. UnknownValue: a value the handle wrote but cannot tell how the column stored it.
    static constexpr int UnknownValue = -1;
    struct StoredValue
    {
        int type = 0;
        int64_t integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    // Row numbers by a hash of their key, chained through arrays (no allocation per row).
    class RowsByKey
    {
    public:
        void clear();
        void add(size_t hash, uint32_t row);
        void remove(size_t hash, uint32_t row);
        // Calls visit(row) for each row added under the hash (and a few others).
        template <class Visit> void forEach(size_t hash, Visit&& visit) const
        {
            if (heads_.empty())
                return;
            for (uint32_t at = heads_[bucket(hash)]; at; at = next_[at - 1])
                if (hashes_[at - 1] == hash)
                    visit(at - 1);
        }

    private:
        size_t bucket(size_t hash) const { return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift_); }
        std::vector<uint32_t> heads_; // per bucket: first row + 1, 0 for none
        std::vector<uint32_t> next_;  // per row: next row of its bucket + 1
        std::vector<size_t> hashes_;  // per row
        size_t count_ = 0;
        int shift_ = 64;
    };
    // SQLite's affinity of a declared column type.
    enum class Affinity : uint8_t { Text, Integer, Real, Numeric, Blob };

    // A column found by name, remembered by where the caller keeps the name: the hot writers
    // name their columns with literals, so one comparison confirms the column.
    struct NameMemo
    {
        const QChar* name = nullptr;
        qsizetype size = 0;
        int column = -1;
    };
    // A value set for a column: numbers and texts as they are, anything else as a QVariant.
    struct EditValue
    {
        enum Kind : uint8_t { Int, LongLong, Double, Text, Variant };
        Kind kind = Variant;
        int64_t integer = 0;
        double real = 0;
        QString text;
        QVariant variant;
    };

    // Rows inserted by queued writes (see SqlDatabase::setDeferredWrites) have a stand-in number
    // until the database thread has inserted them and written their real one into the handle.
    static constexpr int64_t PendingRowBase = INT64_MIN + 1; // stand-ins count up from here
    static bool IsPendingRow(int64_t row) { return row < INT64_MIN / 2; }
    struct PendingRow
    {
        int64_t number = -1;            // written by the insert when it runs; -1 when it failed
        uint64_t ticket = 0;            // the insert's (SqlDatabase::writeTicket)
        uint64_t lastUse = 0;           // the last queued write that reads `number`
        int64_t queued = -1;            // the queued row it numbers (counted from the first ever kept)
        std::vector<uint64_t> memoKeys; // the plans' memo keys that name the row by its stand-in
    };
    // The stand-in for the next insert, whose number the connection is told to write into it.
    int64_t receivePendingRow();
    PendingRow* pendingRow(int64_t row);
    // Stand-ins whose inserts ran become their numbers (the current row, the memo); an entry is
    // let go once no queued write reads it any more.
    void settlePendingRows();
    // The current row's real number, waiting for the queued writes when it is a stand-in.
    void resolveRowId();
    void checkOpen() const;
    int requireColumn(QStringView name) const;
    bool locateValues(const QString& columns, const QVariant* values, qsizetype count);
    // Locates without SQL: 1 found (the current row is set), 0 certainly no stored row, -1 ask SQLite.
    int locateKnown(LocatePlan& plan, const QVariant* values, uint64_t& hash);
    bool shortcutsUsable();
    bool keyOfValues(const LocatePlan& plan, const QVariant* values, uint64_t& hash);
    // Reads the table for the plan's filter; true when rows it read went into the memo.
    bool buildFilter(LocatePlan& plan);
    void rememberLocatedRow(LocatePlan& plan, uint64_t hash, int64_t row);
    void rememberAbsentKey(LocatePlan& plan, uint64_t hash);
    void makeRoomForKnownRow();
    void forgetKnownRows();
    // After a row was written by this handle: `row` holds its values (UnknownValue where not
    // known), `changed` marks the columns the write may have changed.
    // `watched` (when given) gets whether the row is the first with its key in that plan's
    // columns, and the key's hash.
    template <class ValueAt, class Changed>
    void noteWrittenRow(int64_t rowId, bool inserted, ValueAt&& valueAt, Changed&& changed,
                        const LocatePlan* watched = nullptr, bool* firstWithKey = nullptr, uint64_t* keyHash = nullptr);
    void noteWrittenEdit(const QByteArray& set, bool inserted, bool knewRow);
    void modelStoredValue(int column, StoredValue& out) const;
    // What a column of this affinity holds for a bound null, integer or real (SQLITE_NULL,
    // SQLITE_INTEGER or SQLITE_FLOAT): UnknownValue where it would hold the number's text.
    static void modelStoredNumber(Affinity affinity, int type, int64_t integer, double real, StoredValue& out);
    SqlStatement& ownStatement(const QByteArray& sql);
    static Affinity affinityOf(const QString& declaredType);
    LocatePlan& locatePlan(const QString& key, const QStringList& columns);
    void forgetLocatePlans();
    QString chooseLocateIndex(const std::vector<int>& columns) const;
    QString qualifiedName() const;
    bool moveTo(const QByteArray& sql);
    void loadRow();
    void readRow();
    void storeRow(const SqlStatement& q, int firstColumn);
    bool storedRowIsCurrent() const;
    // The columns an edit writes (writeSet_); `changed`: whether any value differs from the stored one.
    bool dropUnchangedColumns(bool& changed);
    void noteIndexedColumns(const SqlTableSchema& schema);
    SqlStatement& postStatement(const QByteArray& set, bool inserting);
    void bindEditValue(SqlStatement& q, int parameter, int column);
    void clearEdit();
    // The edit buffer's value of a column, marked as set. insert() and edit() found the table open
    // and close() ends the edit: a reconnect of the database since is told by its generation.
    EditValue& editValue(int column, EditValue::Kind kind)
    {
        if (state_ == State::Browse || db_->generation() != openGeneration_ || size_t(column) >= edit_.size())
            [[unlikely]] refuseEdit(column);
        editSet_.data()[column] = 1;
        EditValue& e = edit_[size_t(column)];
        e.kind = kind;
        return e;
    }
    [[noreturn]] void refuseEdit(int column) const;
    void setNumber(int column, int value);
    void setNumber(int column, qlonglong value);
    void setNumber(int column, double value);
    // The storage class the value binds as (see BoundValueClass), with its integer or real.
    static int boundClass(const EditValue& e, int64_t& integer, double& real);
    bool sameAsStored(int column) const;
    // Waiting rows.
    bool rowsCanWait() const;
    bool valueCanWait(int column) const;
    bool keyCanWait(const std::vector<int>& columns, const QVariant* values) const;
    void registerWaiting();
    bool addWaitingRow();
    bool editWaitingRow(bool valuesChecked = false);
    int64_t findWaitingRow(const std::vector<int>& columns, const QVariant* values);
    size_t waitingKeyHash(size_t row) const;
    bool waitingKeyComplete(size_t row) const;
    void indexWaitingRows(const std::vector<int>& columns);
    void clearWaitingRows();
    // Inserts the first `howMany` waiting rows (all of them when there are no more).
    void writeOldestWaitingRows(size_t howMany);
    void eraseOldestWaitingRows(size_t count);
    uint32_t internText(const QString& text, int column);
    // Queued rows (see above).
    void keepQueuedRow(size_t waitingRow, int64_t standIn, uint64_t hash);
    bool findQueuedRow(const LocatePlan& plan, uint64_t hash);
    void dropQueuedRowsWithKey(const std::vector<StoredValue>* before, const std::vector<StoredValue>& after);
    void forgetQueuedRows();

    SqlDatabase* db_;
    QString tableName_;
    bool inMemory_;
    bool open_ = false;
    std::vector<Affinity> affinity_; // per column
    std::vector<char> indexedColumn_; // per column: a key column or one an index holds
    int rowIdColumn_ = -1;           // the column that is the row number, if any
    // Locates without SQL (see above): allowed for this opening of the table, and what they rely on.
    bool shortcutsAllowed_ = false;
    bool ownSql_ = false; // the handle prepares a statement of its own
    uint64_t seenRollbacks_ = 0;
    uint64_t checkedEpoch_ = UINT64_MAX;
    bool dataVersionSeen_ = false;
    bool otherWriter_ = false; // another connection committed since the table was opened
    int64_t dataVersion_ = 0;
    bool tableRegistered_ = false;
    std::unordered_map<int64_t, std::vector<StoredValue>> memoRows_;
    // The table's last row by number while no row can have come after it unseen (-1: ask SQLite);
    // last() finds it without SQL when memoRows_ holds its values.
    int64_t lastRow_ = -1;
    int64_t lastRowBound_ = -1;          // the last row's real number is at most this (lastRow_ a stand-in)
    std::vector<StoredValue> locateKey_; // values of the locate in hand
    std::vector<StoredValue> written_;   // values of the row just written
    uint64_t openGeneration_ = 0;
    uint64_t columnsId_ = 0;

    QStringList columns_;
    mutable std::array<NameMemo, 128> nameMemo_;
    QList<SqlIndex> indexes_;
    QStringList selectiveColumns_;
    QString currentIndex_ = QStringLiteral("Primary");
    QString orderBy_ = QStringLiteral("rowid");
    QString reverseOrderBy_ = QStringLiteral("rowid DESC");

    int64_t rowId_ = -1; // the current row's number (or stand-in); -1 for none
    // The stand-ins given out and not let go yet: PendingRowBase + firstPendingRow_ is the first;
    // the first settledPendingRows_ of them have their numbers.
    std::deque<PendingRow> pendingRows_;
    int64_t firstPendingRow_ = 0;
    size_t settledPendingRows_ = 0;
    // The values field() shows for the current row were read (they are not read again until the
    // row changes or is posted).
    bool rowLoaded_ = false;
    // Values of row storedRowId_ as read under the connection's storedEpoch_ after its
    // storedChanges_-th change: a locate reads them with the row number, so an edit compares
    // against them without reading the row again.
    std::vector<StoredValue> stored_;
    int64_t storedRowId_ = -1;
    uint64_t storedEpoch_ = 0;
    uint64_t storedChanges_ = UINT64_MAX;

    State state_ = State::Browse;
    std::vector<EditValue> edit_;
    QByteArray editSet_;            // one byte per column: 1 when set since edit()/insert()
    QByteArray writeSet_;           // the columns an edit writes: those set to a value other than the stored one
    std::vector<QByteArray> texts_; // UTF-8 of the texts bound by post(), one buffer per column

    // The locate plans in the order they were made (their places stay), and by their columns' text.
    std::deque<LocatePlan> plans_;
    QHash<QString, LocatePlan*> locatePlans_;
    // The plan of the last locate and the text it was asked for (kept, so its characters stay).
    LocatePlan* lastPlan_ = nullptr;
    QString lastPlanKey_;
    // Prepared INSERT and UPDATE statements by the columns they write.
    QHash<QByteArray, SqlStatement*> insertStatements_;
    QHash<QByteArray, SqlStatement*> updateStatements_;
    // The statement the last insert and the last edit ran, with its columns: the writers repeat
    // the same columns row after row.
    struct LastPost
    {
        QByteArray set;
        SqlStatement* statement = nullptr;
    };
    LastPost lastInsert_;
    LastPost lastUpdate_;

    // Waiting rows (setRowsWaitForCommit). Each column holds a text or an integer as the file
    // would store it unchanged: a text column texts, an integer column integers; the values of
    // waiting row r are texts [r * textSlots_, ...) and integers [r * integerSlots_, ...).
    enum class WaitKind : uint8_t { None, Text, Integer };
    bool rowsWait_ = false;
    bool waitRegistered_ = false;
    std::vector<WaitKind> waitKind_; // per column; None: a value for it makes the rows be written
    std::vector<int> waitSlot_;      // per column: its place among the row's texts or integers
    int textSlots_ = 0;
    int integerSlots_ = 0;
    std::vector<uint64_t> waitingSet_;   // per waiting row: the columns set (bit per column)
    std::vector<uint32_t> waitingTexts_; // places in textPool_
    std::vector<int64_t> waitingIntegers_;
    // Each text of the waiting rows once (codes, numbers, names and sections repeat from row to
    // row), with its hash; lastText_ finds the place of a text by where its characters are,
    // textPoolIndex_ by the characters (places + 1 by hash, 0 free).
    std::vector<QString> textPool_;
    std::vector<size_t> textPoolHash_;
    std::vector<uint32_t> textPoolIndex_;
    std::vector<uint32_t> lastText_;
    int64_t waitingRow_ = -1; // the current row when it is a waiting one
    // Waiting rows by the hash of their values in the columns of the last locate.
    std::vector<int> waitingKeyColumns_;
    RowsByKey waitingByKey_;
    bool waitingKeyIndexed_ = false;
    // Insert statements of the waiting rows by the columns they set.
    std::vector<std::pair<uint64_t, SqlStatement*>> waitingInserts_;

    // Queued rows, laid out as the waiting rows (their texts stay in textPool_), in the order they
    // were written: their row numbers (stand-ins until the inserts ran; -1 for one let go) and the
    // hashes of their keys in queuedColumns_, as the locate plans hash them.
    std::vector<int> queuedColumns_;
    std::vector<int64_t> queuedRows_;
    std::vector<uint64_t> queuedHashes_;
    std::vector<uint64_t> queuedSet_;
    std::vector<uint32_t> queuedTexts_;
    std::vector<int64_t> queuedIntegers_;
    RowsByKey queuedByKey_;
    int64_t firstQueuedRow_ = 0; // the count of queued rows let go from the front
};

// Column numbers of a writer's column names in a table, looked up again only when the table was
// opened anew (or is another one): the writers that post a row for every feed line set their
// columns by number. A name the table lacks gets -1, which setField refuses as it refuses the name.
template <size_t N> class SqlColumnNumbers
{
public:
    explicit SqlColumnNumbers(const std::array<QStringView, N>& names) : names_(names) {}

    const std::array<int, N>& of(const SqlTable& table)
    {
        if (columnsId_ != table.columnsId()) {
            for (size_t i = 0; i < N; ++i)
                numbers_[i] = table.columnIndex(names_[i]);
            columnsId_ = table.columnsId();
        }
        return numbers_;
    }

private:
    std::array<QStringView, N> names_;
    std::array<int, N> numbers_{};
    uint64_t columnsId_ = UINT64_MAX; // no table yet
};
