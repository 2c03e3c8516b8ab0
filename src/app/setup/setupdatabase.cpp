// The settings dialog's "Database" tab (restoring, merging, browsing and querying the session
// database) and the folder rows of its "General" tab (choosing and cleaning the log and session
// folders).

#include "app/setup/setupdialog.h"

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/tablebrowsermodel.h"
#include "sessiondb/userquerymodel.h"
#include "sessiondb/usersql.h"
#include "shared/apppaths.h"
#include "shared/foldercleanup.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/gridautosize.h"
#include "ui/pickdialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Besides being shown, this text is the state itself: RestoreRunning() compares the button's
// caption with it, so any other caption counts as a running restore.
const QString RestoreIdleCaption = QStringLiteral("Restore Session");
const QString RestoreRunningCaption = QStringLiteral("Abort Restore.");
const QString SessionFileTypes = QStringLiteral("Database Files|*.abs|All Files|*.*");

// The restore's progress in the last panel of the dialog's status bar, on one line; painted when
// the event loop runs between the restore's slices.
class SetupStatusBarSink : public RestoreProgressSink
{
public:
    // The sink goes to the restore as a shared pointer and may outlive the dialog, so it must not
    // own the label or rely on it being there.
    explicit SetupStatusBarSink(QLabel* panel) : panel_(panel) {}
    Form form() const override { return Form::StatusBar; }
    void showText(const QString& text) override
    {
        // The QPointer turns null when the label is destroyed; progress arriving after that is
        // dropped.
        if (panel_)
            panel_->setText(text);
    }

private:
    QPointer<QLabel> panel_;
};

// A null mutex gives a lock that holds nothing, so callers can write the same line whether or not
// a shared lock was supplied. The result must be kept in a named variable: the mutex is released
// when that variable leaves its scope.
std::unique_lock<std::mutex> SetupDatabaseLock(std::mutex* lock)
{
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

// A navigator over a grid: moving the current row, and (when the grid's model takes them) inserting,
// deleting and reading the rows again.
QToolBar* NewDatabaseNavigator(const char* name, DBGrid* grid, bool editing, std::function<void()> refresh)
{
    auto* bar = new QToolBar;
    bar->setObjectName(QString::fromLatin1(name));
    // The codes are 0 for the first row, -1 for the prior, 1 for the next and -2 for the last. The
    // model is looked up at each click, because the grid of the "Tables" tab gets its model after
    // this bar is built.
    const auto move = [grid](int to) {
        QAbstractItemModel* model = grid->model();
        if (!model || model->rowCount() == 0)
            return;
        // Without a current cell, row and column are both -1: the column becomes 0, and "next"
        // gives min(last, -1 + 1) = 0, the first row. At the end, with 5 rows and row 4 current,
        // "next" gives min(4, 5) = 4 and stays there.
        const int column = std::max(0, grid->currentIndex().column());
        const int last = model->rowCount() - 1;
        const int row = to == -2   ? last
                        : to == -1 ? std::max(0, grid->currentIndex().row() - 1)
                        : to == 1  ? std::min(last, grid->currentIndex().row() + 1)
                                   : 0;
        grid->setCurrentIndex(model->index(row, column));
    };
    bar->addAction(QStringLiteral("|<"), [move] { move(0); })->setObjectName(QStringLiteral("nbFirst"));
    bar->addAction(QStringLiteral("<"), [move] { move(-1); })->setObjectName(QStringLiteral("nbPrior"));
    bar->addAction(QStringLiteral(">"), [move] { move(1); })->setObjectName(QStringLiteral("nbNext"));
    bar->addAction(QStringLiteral(">|"), [move] { move(-2); })->setObjectName(QStringLiteral("nbLast"));
    if (editing) {
        // The row is asked for at the end, and the current cell moves there only if the model
        // accepted it.
        bar->addAction(QStringLiteral("+"),
                       [grid] {
                           QAbstractItemModel* model = grid->model();
                           if (model && model->insertRows(model->rowCount(), 1))
                               grid->setCurrentIndex(model->index(model->rowCount() - 1, 0));
                       })
            ->setObjectName(QStringLiteral("nbInsert"));
        // The order of the tests matters: the question comes up only when there is a model and a
        // current row to delete.
        bar->addAction(QStringLiteral("-"),
                       [grid] {
                           QAbstractItemModel* model = grid->model();
                           if (model && grid->currentIndex().isValid() &&
                               AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Delete record?")))
                               model->removeRows(grid->currentIndex().row(), 1);
                       })
            ->setObjectName(QStringLiteral("nbDelete"));
    }
    // Reading again is left to the caller, as the two grids differ: one sets its table anew, the
    // other runs its statement again.
    bar->addAction(QStringLiteral("Refresh"), std::move(refresh))->setObjectName(QStringLiteral("nbRefresh"));
    return bar;
}

DBGrid* NewDatabaseGrid(const char* name, QWidget* parent)
{
    auto* grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

} // namespace

// Gives the session connection, or null while there is no model, no database or no open
// connection. Callers test it at each use instead of keeping it. The model's database owns the
// connection.
SqlDatabase* TfrmSetup::SessionSql() const
{
    if (!services_.model || !services_.model->Database || !services_.model->Database->Session.isOpen())
        return nullptr;
    return &services_.model->Database->Session;
}

void TfrmSetup::ShowDatabaseError(const QString& text)
{
    ShowMessageBox(text, MessageIcon::Error);
}

// Creates the controls the tab's other methods work on. The table grid stays without a model until
// cbxTablesChange first meets an open database, while the query grid has its model from the start.
QWidget* TfrmSetup::BuildDatabaseTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabDatabase"));
    auto* layout = new QVBoxLayout(tab);

    auto* controls = new QWidget(tab);
    controls->setObjectName(QStringLiteral("pnlDatabaseControls"));
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    btnSelectDatabase_ = new QPushButton(RestoreIdleCaption, controls);
    btnSelectDatabase_->setObjectName(QStringLiteral("btnSelectDatabase"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press one of them.
    btnSelectDatabase_->setAutoDefault(false);
    connect(btnSelectDatabase_, &QPushButton::clicked, this, &TfrmSetup::btnSelectDatabaseClick);
    // The watcher reports the start and end of a restore, so the caption also follows a run that
    // was not started by this button.
    if (services_.database.watchRestore)
        services_.database.watchRestore(this, [this](bool running) { RestoreRunningChanged(running); });
    auto* merge = new QPushButton(QStringLiteral("Merge Sessions"), controls);
    merge->setObjectName(QStringLiteral("btnMergeSessions"));
    merge->setAutoDefault(false);
    connect(merge, &QPushButton::clicked, this, &TfrmSetup::MergeSessions);
    controlRow->addWidget(btnSelectDatabase_);
    controlRow->addWidget(merge);
    controlRow->addStretch(1);
    layout->addWidget(controls);

    pgDatabaseTables_ = new QTabWidget(tab);
    pgDatabaseTables_->setObjectName(QStringLiteral("pgDatabaseTables"));
    layout->addWidget(pgDatabaseTables_, 1);

    // "Tables": any table of the session database.
    auto* tables = new QWidget;
    tables->setObjectName(QStringLiteral("tabTables"));
    auto* tablesLayout = new QVBoxLayout(tables);
    dbgSelectedTable_ = NewDatabaseGrid("dbgSelectedTable", tables);
    cbxTables_ = new QComboBox(tables);
    cbxTables_->setObjectName(QStringLiteral("cbxTables"));
    // The box is editable, so each typed letter reaches cbxTablesChange as a text that may not
    // name a table yet. NoInsert keeps typed texts out of the list.
    cbxTables_->setEditable(true);
    cbxTables_->setInsertPolicy(QComboBox::NoInsert);
    // Set before the signal is connected, so the prompt is not looked up as a table name.
    cbxTables_->setEditText(QStringLiteral("Select Table"));
    connect(cbxTables_, &QComboBox::currentTextChanged, this, &TfrmSetup::cbxTablesChange);
    auto* tablesTop = new QHBoxLayout;
    // Setting the same table again is what reads its rows afresh; before a table was chosen,
    // Refresh does nothing.
    tablesTop->addWidget(NewDatabaseNavigator("DBNavigator_SessionInfo", dbgSelectedTable_, true, [this] {
        if (selectedTable_ && !selectedTable_->TableName().isEmpty())
            selectedTable_->SetTable(selectedTable_->TableName());
    }));
    tablesTop->addWidget(cbxTables_, 1);
    tablesLayout->addLayout(tablesTop);
    tablesLayout->addWidget(dbgSelectedTable_, 1);
    pgDatabaseTables_->addTab(tables, QStringLiteral("Tables"));

    // "Custom": free SQL.
    auto* custom = new QWidget;
    custom->setObjectName(QStringLiteral("tabCustomQuery"));
    auto* customLayout = new QVBoxLayout(custom);
    dbgCustomQuery_ = NewDatabaseGrid("dbgCustomQuery", custom);
    customQueryRows_ = new UserQueryModel(this);
    dbgCustomQuery_->setModel(customQueryRows_);
    dbgCustomQuery_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(customQueryRows_, &UserQueryModel::RowsShown, this, [this] {
        // The first page sizes the columns; later pages keep the widths.
        if (customQueryRows_->RowsRead() <= UserQueryModel::PageRows)
            AutoSizeDBGridColumns(dbgCustomQuery_, 0, true, false);
        ShowCustomQueryStatus();
    });
    connect(customQueryRows_, &UserQueryModel::Failed, this, &TfrmSetup::CustomQueryFailed);
    auto* queryRow = new QHBoxLayout;
    // The label looks like a button: a click runs the statement (a double click runs it as well).
    QLabel* queryLabel = AddClickLabel("lblCustomQuery", "Custom Query", false, custom);
    queryLabel->setCursor(Qt::PointingHandCursor);
    edtCustomQuery_ = new QLineEdit(custom);
    edtCustomQuery_->setObjectName(QStringLiteral("edtCustomQuery"));
    queryLabel->setBuddy(edtCustomQuery_);
    // Leaving the box runs a changed text; Enter and a click on the label run it again.
    exitHandlers_.insert(edtCustomQuery_, [this](QLineEdit* edit) {
        // The optional is empty until a statement has been taken up, so the first time the box is
        // left its text runs whatever it is. After that, an unchanged text is not run again just
        // because the focus moved.
        if (!lastCustomQuery_ || *lastCustomQuery_ != edit->text())
            UpdateCustomQuery();
    });
    // The dialog's eventFilter calls the handler stored above on FocusOut; without this line it
    // would not see the box's events.
    edtCustomQuery_->installEventFilter(this);
    connect(edtCustomQuery_, &QLineEdit::returnPressed, this, &TfrmSetup::UpdateCustomQuery);
    btnCancelQuery_ = new QPushButton(QStringLiteral("Cancel"), custom);
    btnCancelQuery_->setObjectName(QStringLiteral("btnCancelQuery"));
    btnCancelQuery_->setAutoDefault(false);
    // ShowCustomQueryStatus enables the button while the model reports a running query.
    btnCancelQuery_->setEnabled(false);
    btnCancelQuery_->setToolTip(QStringLiteral("Stop the running query"));
    connect(btnCancelQuery_, &QPushButton::clicked, this, &TfrmSetup::CancelCustomQuery);
    lblQueryStatus_ = new QLabel(custom);
    lblQueryStatus_->setObjectName(QStringLiteral("lblQueryStatus"));
    queryRow->addWidget(queryLabel);
    queryRow->addWidget(edtCustomQuery_, 1);
    queryRow->addWidget(btnCancelQuery_);
    customLayout->addLayout(queryRow);
    customLayout->addWidget(lblQueryStatus_);
    customLayout->addWidget(NewDatabaseNavigator("DBNavigatorCustom", dbgCustomQuery_, false, [this] {
        // UpdateCustomQuery returns before it stores the text when no database is open. The reset
        // then remains, and leaving the box later tries the statement again.
        lastCustomQuery_.reset();
        UpdateCustomQuery();
    }));
    customLayout->addWidget(dbgCustomQuery_, 1);
    pgDatabaseTables_->addTab(custom, QStringLiteral("Custom"));

    // The grids' popup.
    ppmDatabase_ = new QMenu(this);
    ppmDatabase_->setObjectName(QStringLiteral("ppmDatabase"));
    QAction* select = ppmDatabase_->addAction(QStringLiteral("Select Session"), this, &TfrmSetup::SelectSession);
    select->setObjectName(QStringLiteral("mnuSelectSession"));
    ppmDatabase_->addAction(QStringLiteral("Resize Grid"), this, &TfrmSetup::mnuResizeGridClick)
        ->setObjectName(QStringLiteral("mnuResizeGrid"));
    // Decided each time the menu opens, since the table shown can change in between. "Select
    // Session" needs the first inner tab and the SessionInfo table, in whatever letter case the
    // name was typed.
    connect(ppmDatabase_, &QMenu::aboutToShow, this, [this, select] {
        select->setVisible(pgDatabaseTables_->currentIndex() == 0 && selectedTable_ &&
                           selectedTable_->TableName().compare(QLatin1String("SessionInfo"), Qt::CaseInsensitive) == 0);
    });
    // For a scrolling view the requested position is in viewport coordinates, so it is mapped
    // through the viewport; mapping through the grid would shift the menu by the header's size.
    for (DBGrid* grid : {dbgSelectedTable_, dbgCustomQuery_})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& at) { ppmDatabase_->popup(grid->viewport()->mapToGlobal(at)); });
    return tab;
}

// Derived from the caption, so every place that starts or ends a run has to set the caption as
// well. Before the tab is built there is no button, and the answer is false.
bool TfrmSetup::RestoreRunning() const
{
    return btnSelectDatabase_ && btnSelectDatabase_->text() != RestoreIdleCaption;
}

// One button with two roles: it aborts while a restore runs, and otherwise asks for a file and
// starts one.
void TfrmSetup::btnSelectDatabaseClick()
{
    if (RestoreRunning()) {
        // The running restore stops at its next row; its own end completes the run.
        if (services_.database.abortRestore)
            services_.database.abortRestore();
        // The caption goes back at once, without waiting for the watcher. The window title is put
        // back later, when RestoreRunningChanged reports the end.
        btnSelectDatabase_->setText(RestoreIdleCaption);
        return;
    }
    const QString folder = services_.database.loadFolder ? services_.database.loadFolder() : QString();
    const QString file = PickFile(
        {QStringLiteral("Open Session to load"), folder, {}, SessionFileTypes, QStringLiteral("abs"), false}, this);
    // An empty name means that the user cancelled the picker.
    if (file.isEmpty() || !services_.database.restoreFile)
        return;
    // Saved only if nothing is saved yet: a restore started before the last one has put the title
    // back would otherwise keep "Restoring Session ..." as the title to return to.
    if (titleBeforeRestore_.isEmpty())
        titleBeforeRestore_ = windowTitle();
    setWindowTitle(QStringLiteral("Restoring Session ") + file);
    // The caption changes only if the restore was accepted; if it was refused, no end will be
    // reported, so the title is put back here.
    if (services_.database.restoreFile(file, std::make_shared<SetupStatusBarSink>(statusRestore_)))
        btnSelectDatabase_->setText(RestoreRunningCaption);
    else
        ShowTitleBeforeRestore();
}

void TfrmSetup::ShowTitleBeforeRestore()
{
    // A tab chosen meanwhile has named itself already.
    if (!titleBeforeRestore_.isEmpty() && windowTitle().startsWith(QStringLiteral("Restoring Session ")))
        setWindowTitle(titleBeforeRestore_);
    // Cleared even when the title was left alone, so that the next restore saves the title of its
    // own time. For example, after a change to the "Database" tab the title reads "Settings -
    // Database" and stays so.
    titleBeforeRestore_.clear();
}

// Restores the session whose SessionInfo row is current in the table grid. Unlike the button, it
// does not abort a running restore but asks the user to do so first.
void TfrmSetup::SelectSession()
{
    if (RestoreRunning()) {
        ShowMessageBox(QStringLiteral("Please abort current restore before selecting a different session."));
        return;
    }
    if (!services_.database.restoreStored)
        return;
    // Stays 0 when another table is shown, no row is current, the column is not found or its value
    // is null; restoreStored is called with that 0 all the same.
    double start = 0;
    if (selectedTable_ && selectedTable_->TableName().compare(QLatin1String("SessionInfo"), Qt::CaseInsensitive) == 0) {
        // The column is searched by name, so the start time comes from the right field whichever
        // cell of the row is current.
        const int field = dbgSelectedTable_->FindField(QStringLiteral("StartDateTime"));
        const QModelIndex current = dbgSelectedTable_->currentIndex();
        if (field >= 0 && current.isValid()) {
            const QVariant value = selectedTable_->index(current.row(), field).data(Qt::EditRole);
            if (!value.isNull())
                start = value.toDouble();
        }
    }
    // No title is saved or set on this way; progress shows in the status bar and in the button's
    // caption.
    if (services_.database.restoreStored(start, std::make_shared<SetupStatusBarSink>(statusRestore_)))
        btnSelectDatabase_->setText(RestoreRunningCaption);
}

// Called by the watcher registered in BuildDatabaseTab. The start changes only the caption; the
// end also puts the title back and then reads the tables again.
void TfrmSetup::RestoreRunningChanged(bool running)
{
    if (!btnSelectDatabase_)
        return;
    btnSelectDatabase_->setText(running ? RestoreRunningCaption : RestoreIdleCaption);
    if (!running) {
        // The restore ended: the caption no longer says that it runs.
        ShowTitleBeforeRestore();
        SessionReopened();
    }
}

void TfrmSetup::SessionReopened()
{
    // The rows shown belonged to the connection before; the names are read again.
    if (selectedTable_) {
        // The name is copied before Clear(), as it is needed afterwards to open the same table
        // again.
        const QString table = selectedTable_->TableName();
        selectedTable_->Clear();
        // Called directly, because the combo's text has not changed and so would send no signal.
        if (!table.isEmpty())
            cbxTablesChange(table);
    }
    // The list of names is read now only if the tab is in view; otherwise TabShown does it when
    // the tab is next shown.
    if (isVisible() && pgMain_->currentWidget() == Tab(QStringLiteral("tabDatabase")))
        tabDatabaseShow();
}

void TfrmSetup::MergeSessions()
{
    // No start folder: the dialog keeps the one it had.
    const QString file =
        PickFile({QStringLiteral("Merge Sessions"), {}, {}, SessionFileTypes, QStringLiteral("abs"), false}, this);
    // Looked up after the picker has closed, since its event loop runs meanwhile and the session
    // may have been closed or opened.
    SqlDatabase* db = SessionSql();
    if (file.isEmpty() || !db)
        return;
    SessionMergeResult result;
    {
        // The lock covers the merge alone. The message boxes below wait for the user, and holding
        // the lock through them would block whatever else needs it.
        const auto lock = SetupDatabaseLock(services_.inputLock);
        result = MergeSessionDatabase(*db, file, [this](const QString& text) { setWindowTitle(text); });
    }
    // The same messages are warnings if the merge went through and errors if it did not.
    for (const QString& message : result.Messages)
        ShowMessageBox(message, result.Merged ? MessageIcon::Warning : MessageIcon::Error);
    if (!result.Merged)
        return;
    // Replaces the last progress text, which the merge wrote into the title.
    setWindowTitle(QStringLiteral("Database ") + QFileInfo(file).fileName() +
                   QStringLiteral(" merged with current database ") + QFileInfo(db->fileName()).fileName());
    ShowMessageBox(QStringLiteral("Database merged."));
    // The table shown may have gained rows, so it is read again.
    if (selectedTable_ && !selectedTable_->TableName().isEmpty())
        selectedTable_->SetTable(selectedTable_->TableName());
}

// Fills the list of table names each time the tab comes into view and after a restore. Without an
// open database the list becomes empty, but the text in the box stays.
void TfrmSetup::tabDatabaseShow()
{
    SqlDatabase* db = SessionSql();
    QStringList names;
    if (db) {
        const auto lock = SetupDatabaseLock(services_.inputLock);
        try {
            names = TableBrowserModel::TableNames(*db);
        } catch (const SqlError& e) {
            ShowDatabaseError(e.text());
        }
    }
    // clear() and setEditText() change the current text and would each call cbxTablesChange,
    // reading the shown table again for a mere refill of the list.
    const QSignalBlocker blocker(cbxTables_);
    // Kept across the refill, because clear() empties the edit field too.
    const QString text = cbxTables_->currentText();
    cbxTables_->clear();
    cbxTables_->addItems(names);
    cbxTables_->setEditText(text);
}

// Runs for each change of the combo's text, typed or chosen, and directly from SessionReopened.
void TfrmSetup::cbxTablesChange(const QString& text)
{
    SqlDatabase* db = SessionSql();
    if (!db)
        return;
    // Created at the first use with an open database, because the model's constructor needs a
    // connection. Later tables reuse it.
    if (!selectedTable_) {
        selectedTable_ = new TableBrowserModel(*db, services_.inputLock, this);
        dbgSelectedTable_->setModel(selectedTable_);
    }
    // A refusal without an error text is an unknown name; one with an error text is a real failure
    // and is shown.
    if (!selectedTable_->SetTable(text)) {
        // Not a table's name (a name being typed): nothing happens.
        if (!selectedTable_->LastError().isEmpty())
            ShowDatabaseError(selectedTable_->LastError());
        return;
    }
    mnuResizeGridClick();
}

void TfrmSetup::mnuResizeGridClick()
{
    // Index 0 is "Tables" because BuildDatabaseTab adds it first; a change of the tab order has to
    // be followed here and in the popup's test.
    DBGrid* grid = pgDatabaseTables_->currentIndex() == 0 ? dbgSelectedTable_ : dbgCustomQuery_;
    // Every column shown again before it is sized: a column hidden for a table before may hold
    // values now. Large tables are sized from the rows read so far.
    for (int column = 0; grid->model() && column < grid->model()->columnCount(); ++column)
        grid->setColumnHidden(column, false);
    AutoSizeDBGridColumns(grid, 0, true, false);
}

// Runs the text of the box. RunUserSqlChange sees it first, on the program's connection; a
// statement that reads rows then goes on to the query model, and for a change the work is already
// done.
void TfrmSetup::UpdateCustomQuery()
{
    SqlDatabase* db = SessionSql();
    if (!db)
        return;
    const QString text = edtCustomQuery_->text();
    // Stored before the statement runs. An error box takes the focus from the edit, and if the
    // text were not yet known as run, the leave handler could start the same failing statement
    // again.
    lastCustomQuery_ = text;
    // Set to true only for a statement that reads; CustomQueryFailed chooses its wording by it.
    customQueryOpened_ = false;
    // The query model opens the database by its file name, and a connection of its own would not
    // see tables that live in the memory of another.
    if (services_.model->Database->InMemory) {
        customQueryRows_->Stop();
        ShowDatabaseError(QStringLiteral("The session tables are kept in memory ([Database] InMemory=1): a custom "
                                         "query reads only a session database file."));
        return;
    }
    // Row changes and the user's own tables run on the program's connection, between two drains of
    // the feed; a query is only checked there and reads on a connection of its own, beside the feed.
    UserSqlChange change;
    try {
        QStringList ownTables;
        for (const SqlTable* table : services_.model->Database->sessionTables())
            if (table)
                ownTables << table->tableName();
        // Declared inside the try block, so an exception releases the lock before the handler
        // below shows its message box.
        const auto lock = SetupDatabaseLock(services_.inputLock);
        change = RunUserSqlChange(*db, text, ownTables);
    } catch (const SqlError& e) {
        // The rows of the statement before go first, so they are not taken for the result of the
        // one that failed.
        customQueryRows_->Clear();
        CustomQueryFailed(e.text(), false);
        return;
    }
    if (!change.Reads) {
        customQueryRows_->Clear();
        // Called for the Cancel button's state; the text it writes is replaced by the number of
        // changed rows on the next line.
        ShowCustomQueryStatus();
        lblQueryStatus_->setText(QStringLiteral("%1 rows changed").arg(change.Changes));
        return;
    }
    // Set before Run, so a failure reported from within that call already gets the wording for a
    // query.
    customQueryOpened_ = true;
    customQueryRows_->Run(db->fileName(), db->generation(), text);
    ShowCustomQueryStatus();
}

void TfrmSetup::CancelCustomQuery()
{
    customQueryRows_->Cancel();
}

// Reached by the model's Failed signal and directly from UpdateCustomQuery. A cancelled query only
// changes the status line; any other failure also opens a message box.
void TfrmSetup::CustomQueryFailed(const QString& message, bool cancelled)
{
    // Comes first because it writes the label as well: the message has to go over its text, not
    // under it.
    ShowCustomQueryStatus();
    if (cancelled) {
        lblQueryStatus_->setText(message);
        return;
    }
    // A query that was opened (it reads rows, or its text holds "SELECT"), or a statement executed.
    const bool query = customQueryOpened_ || lastCustomQuery_.value_or(QString()).contains(QLatin1String("SELECT"));
    lblQueryStatus_->setText(message);
    ShowDatabaseError((query ? QStringLiteral("Error opening SQL Query. Please confirm Query.")
                             : QStringLiteral("Error executing SQL Query. Please confirm Query.")) +
                      QStringLiteral("\n") + message);
    // The box lost the focus to the message; it gets it back so the text can be corrected at once.
    edtCustomQuery_->setFocus();
}

// Fetching is tested before Running, so a page being read shows as waiting. With 200 rows read and
// the query still open, the line says "200 rows shown, more as the grid scrolls"; once it has
// ended, "200 rows".
void TfrmSetup::ShowCustomQueryStatus()
{
    const bool waiting = customQueryRows_->Fetching();
    btnCancelQuery_->setEnabled(customQueryRows_->Running());
    const int rows = customQueryRows_->RowsRead();
    if (waiting)
        lblQueryStatus_->setText(QStringLiteral("Running query..."));
    else if (customQueryRows_->Running())
        lblQueryStatus_->setText(QStringLiteral("%1 rows shown, more as the grid scrolls").arg(rows));
    else
        lblQueryStatus_->setText(QStringLiteral("%1 rows").arg(rows));
}

// Builds one row for either folder; log picks the object names, texts and handlers. The names must
// match those used by PickPathFolder and the two cleaning methods.
void TfrmSetup::AddFolderRow(QFormLayout* form, bool log)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(log ? QStringLiteral("edtLogPath") : QStringLiteral("edtDatabasePath"));
    if (const char* hint = SetupHint(edit->objectName().toLatin1().constData()))
        edit->setToolTip(QString::fromUtf8(hint));
    // Registered under its object name, which is how PickPathFolder and CleanFolder find the field
    // again.
    edits_.insert(edit->objectName(), edit);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    browse->setObjectName(log ? QStringLiteral("btnLogPath") : QStringLiteral("btnDatabasePath"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this, log] { PickPathFolder(log); });
    auto* clean = new QPushButton(QStringLiteral("Clean"));
    clean->setObjectName(log ? QStringLiteral("btnDeleteLogfiles") : QStringLiteral("btnDeleteSessionFiles"));
    clean->setAutoDefault(false);
    if (const char* hint = SetupHint(clean->objectName().toLatin1().constData()))
        clean->setToolTip(QString::fromUtf8(hint));
    connect(clean, &QPushButton::clicked, this,
            log ? &TfrmSetup::DeleteLogfiles : &TfrmSetup::btnDeleteSessionFilesClick);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    row->addWidget(clean);
    form->addRow(log ? QStringLiteral("Log Path") : QStringLiteral("Database Path"), row);
}

void TfrmSetup::PickPathFolder(bool log)
{
    QLineEdit* edit = edits_.value(log ? QStringLiteral("edtLogPath") : QStringLiteral("edtDatabasePath"));
    if (!edit)
        return;
    // The picker starts at the folder the field shows, applied or not. An empty answer is a cancel
    // and leaves the field as it is.
    const QString folder = PickFolder(log ? QStringLiteral("Directory to save Log (*.log) file")
                                          : QStringLiteral("Directory to save Database (*.abs) file"),
                                      edit->text(), this);
    // Applied with the dialog's Apply.
    if (!folder.isEmpty())
        edit->setText(WithSeparator(folder));
}

// Shared by both Clean buttons: asks, checks the folder, then deletes by mask. The folder is the
// text in the field, even if it has not been applied yet.
void TfrmSetup::CleanFolder(const char* editName, const QString& question, const QStringList& masks)
{
    QLineEdit* edit = edits_.value(QString::fromLatin1(editName));
    if (!edit)
        return;
    // A copy, so the folder named in the question is the one cleaned.
    const QString folder = edit->text();
    if (!AskYesNo(QStringLiteral("Confirm"), question + QStringLiteral("\n") + folder))
        return;
    // An empty path is refused outright and does not reach the deletion.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowMessageBox(QStringLiteral("Folder not found: ") + folder, MessageIcon::Warning);
        return;
    }
    // The files the program reports as open are passed along as the ones to keep; without that
    // service the list is empty.
    const QStringList keep = services_.database.openFiles ? services_.database.openFiles() : QStringList();
    // Each entry overwrites the title, so the last one remains readable.
    for (const FolderCleanupEntry& entry : DeleteFolderFiles(folder, masks, keep))
        setWindowTitle(FolderCleanupText(entry));
}

void TfrmSetup::DeleteLogfiles()
{
    CleanFolder("edtLogPath", QStringLiteral("Delete old replay files (*.log)?"), {QStringLiteral("*.log")});
}

void TfrmSetup::btnDeleteSessionFilesClick()
{
    CleanFolder("edtDatabasePath", QStringLiteral("Delete old Session files (*.abs, *.bin)?"),
                {QStringLiteral("*.abs"), QStringLiteral("*.bin")});
}
