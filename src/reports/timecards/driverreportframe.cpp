/*
 * Builds the grid, popup menu and option handling that the driver reports share, leaving the
 * table, the column widths and the reaction to an option to the derived class. SetUpContent has to
 * run before anything that touches grid_ or model_, which are null until then. The check marks in
 * the popup are the option state itself: FillCarList and ReportPaint look them up by object name,
 * and a triggered option reaches the derived class through the virtual toggleMenuItem. Mouse
 * presses and releases arrive in eventFilter, which sets the column for Hide Column, notes the
 * header button and starts AssignRating.
 */
#include "reports/timecards/driverreportframe.h"

#include "model/racemodel.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/reportgridoutput.h"
#include "reports/timecards/timecardmodel.h"
#include "sessiondb/reporttable.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/userprompts.h"
#include "ui/classitems.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

DriverReportFrame::DriverReportFrame(const AnalysisWindowDesign& design, AnalysisFrameServices frame,
                                     DriverReportServices services, DriverReportRules rules, QWidget* parent)
    : AnalysisWindowFrame(design, std::move(frame), parent), services_(std::move(services)), rules_(std::move(rules))
{
}

AnalysisWindowDesign DriverReportDesign(const QString& name, const QString& caption, const QKeySequence& closeKey)
{
    AnalysisWindowDesign design;
    design.Name = name;
    design.Caption = caption;
    design.ClientSize = QSize(640, 480);
    // The common popup items come from AddLeadingItems and AddOutputItems instead.
    design.StandardItems = false;
    design.CloseKey = closeKey;
    design.CarKinds = CarChangeLaps | CarChangeCrossings | CarChangeEntry;
    design.KeepOnDesktopAfterLoad = true;
    design.ClosesOnlyFloating = true;
    return design;
}

void DriverReportFrame::SetUpContent(TimeCardModel* model, std::function<bool()> hasTable)
{
    model_ = model;
    grid_ = new DBGrid;
    // Its cells are painted as the stint report's.
    SetUpReportGrid(
        *grid_, model_, GridKind::StintReport, this, Popup(), [this] { return headerButton_; },
        [this](int column) { SelectIndex(column); });
    // Minutes and digits are passed as functions, not values, so a setting or session changed
    // after construction is picked up when the output asks.
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_, [this] { return ShowMinutes(); }, [this] { return TimeDigits(); }, std::move(hasTable));
    // The frame gets a plain pointer here; output_ stays the owner.
    SetContent(output_.get());
}

bool DriverReportFrame::ShowMinutes() const
{
    // A service that was not supplied counts as an unchecked item.
    return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes"));
}

int DriverReportFrame::TimeDigits() const
{
    return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3;
}

IniFile* DriverReportFrame::Ratings() const
{
    return services_.ratings ? services_.ratings() : nullptr;
}

UserPrompts DriverReportFrame::Prompts() const
{
    // Without scripted prompts the questions go to real dialogs.
    return services_.prompts ? services_.prompts() : DialogUserPrompts();
}

// --- Popup ----------------------------------------------------------------------------------------

QAction* DriverReportFrame::AddCommand(const char* name, const char* caption, const QKeySequence& key,
                                       std::function<void()> handler)
{
    return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                   [handler = std::move(handler)] { RunReportCommand(handler); });
}

QAction* DriverReportFrame::AddOption(const char* name, const char* caption, bool checked)
{
    QAction* item = AddCommand(name, caption, {}, {});
    item->setCheckable(true);
    item->setChecked(checked);
    // Qt emits `triggered` when the user activates the item, not on setChecked, so code can set a
    // check mark without running the handler. By then the item already has its new state, which
    // toggleMenuItem can read.
    connect(item, &QAction::triggered, this, [this, item] { RunReportCommand([&] { toggleMenuItem(item); }); });
    return item;
}

void DriverReportFrame::AddLeadingItems(const std::function<void()>& afterRatings)
{
    // Starts disabled because no column is active yet; SetActiveCol enables it on a right press
    // over a column that may be hidden.
    AddCommand("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); })->setEnabled(false);
    AddCommand("mnuResetColumns", "Reset Columns", {}, [this] { ResetColumns(); });
    AddOption("mnuShowAll", "Show All Cars", false);

    auto* ratings = new QMenu(QStringLiteral("Driver Ratings"), Popup());
    ratings->setObjectName(QStringLiteral("mnuRatings"));
    Popup()->addMenu(ratings);
    QAction* allRatings = AddOption("mnuAllRatings", "All", true);
    // AddOption has put the item into the popup itself, so it is taken out again and moved into
    // the sub-menu. removeAction does not delete the action.
    Popup()->removeAction(allRatings);
    ratings->addAction(allRatings);
    if (afterRatings)
        afterRatings();

    AddOption("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    auto* classes = new QMenu(QStringLiteral("Classes"), Popup());
    classes->setObjectName(QStringLiteral("mnuClasses"));
    Popup()->addMenu(classes);
    QAction* allClasses = AddCommand("mnuAllClasses", "All", {}, {});
    // Connected apart from AddCommand because the handler has to pass the action itself, which
    // exists only once AddCommand has returned.
    connect(allClasses, &QAction::triggered, this,
            [this, allClasses] { RunReportCommand([&] { toggleMenuItem(allClasses); }); });
    Popup()->removeAction(allClasses);
    classes->addAction(allClasses);
    // The class items are brought up to date at each opening, so they follow the session's class
    // table.
    connect(Popup(), &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
}

void DriverReportFrame::AddOutputItems(const std::function<void()>& refresh, const std::function<void()>& loadLayout)
{
    AddCommand("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F5), refresh);
    AddCommand("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    AddCommand("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C),
               [this] { CopyToClipboard(); });
    AddCommand("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    AddCommand("Savelayout1", "Save layout", {}, [this] { SaveLayout(); });
    AddCommand("LoadLayout1", "Load Layout", {}, loadLayout);
}

QMenu* DriverReportFrame::SubMenu(const QString& name) const
{
    // Finds the sub-menus by the object names given in AddLeadingItems; null until that has run,
    // so callers check the result.
    return Popup()->findChild<QMenu*>(name);
}

QAction* DriverReportFrame::RatingItem(const QString& rating)
{
    QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    if (!ratings)
        return nullptr;
    // "All" is skipped so that a rating with that very name cannot be taken for the command item.
    for (QAction* item : ratings->actions()) {
        if (item->objectName() == QLatin1String("mnuAllRatings"))
            continue;
        if (QString(item->text()).remove(QLatin1Char('&')).compare(rating, Qt::CaseInsensitive) == 0)
            return item;
    }
    QString caption = rating;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(caption, ratings);
    // The object name doubles as the key in the ratings file: ApplyOptionChange writes the state
    // under the same name that is read back here.
    const QString name = ClassFilter::ItemName(rating);
    item->setObjectName(name);
    item->setCheckable(true);
    const IniFile* file = Ratings();
    // A rating is checked unless the file says otherwise, so a missing file or a rating without an
    // entry gives a checked item.
    item->setChecked(!file || file->ReadBool(rules_.RatingsSection, name, true));
    connect(item, &QAction::triggered, this, [this, item] { RunReportCommand([&] { toggleMenuItem(item); }); });
    ratings->addAction(item);
    return item;
}

// --- Car list, classes and options ----------------------------------------------------------------

void DriverReportFrame::FillCarList()
{
    // Without a model CarList keeps its former content.
    if (!services_.Model)
        return;
    DriverCarListOptions options;
    options.ShowAll = Checked(QStringLiteral("mnuShowAll"));
    options.ExcludeOtherClasses = Checked(QStringLiteral("mnuExcludeOtherClasses"));
    options.SelectedCars = rules_.SelectedCars;
    // Asks the menu items for the state of a class. Items that carry no class, such as "All", are
    // passed over, and a class that has no item counts as unchecked.
    options.classChecked = [this](const QString& className) {
        if (const QMenu* classes = SubMenu(QStringLiteral("mnuClasses")))
            for (const QAction* item : classes->actions())
                if (!ClassOfItem(item).isEmpty() &&
                    QString(item->text()).remove(QLatin1Char('&')).compare(className, Qt::CaseInsensitive) == 0)
                    return item->isChecked();
        return false;
    };
    bool showAllNext = false;
    CarList = FillDriverCarList(*services_.Model, options, showAllNext);
    // Set after the fill, so CarList still holds what the old options gave; the wider choice takes
    // effect at the next call.
    if (showAllNext)
        SetChecked(QStringLiteral("mnuShowAll"), true);
}

void DriverReportFrame::ppmMenuPopup()
{
    if (QMenu* ratings = SubMenu(QStringLiteral("mnuRatings")))
        ratings->menuAction()->setVisible(true);
    if (QAction* all = Item(QStringLiteral("mnuAllRatings")))
        all->setVisible(true);
    // Class items need the session's class table; without a model they stay as they are.
    if (!services_.Model)
        return;
    FillClassItems(SubMenu(QStringLiteral("mnuClasses")), classes_, services_.Model->ClassTable,
                   ClassFilter::FileName(), objectName(),
                   [this](QAction* item) { RunReportCommand([&] { toggleMenuItem(item); }); });
}

void DriverReportFrame::ApplyOptionChange(QAction* sender)
{
    // Has to come before FillCarList, which reads these check marks. Since setChecked emits no
    // `triggered`, checking five classes does not run the option handler five more times.
    if (sender && sender->objectName() == QLatin1String("mnuAllClasses")) {
        if (const QMenu* classes = SubMenu(QStringLiteral("mnuClasses")))
            for (QAction* item : classes->actions())
                if (!ClassOfItem(item).isEmpty())
                    item->setChecked(true);
        sender->setChecked(false);
    }
    FillCarList();
    // Only a single rating's item is written to the ratings file. A null sender, a class item or
    // another option just refills the car list and saves the settings.
    const QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    if (IniFile* file = Ratings(); file && sender && ratings && ratings->actions().contains(sender) &&
                                   sender->objectName() != QLatin1String("mnuAllRatings"))
        file->WriteBool(rules_.RatingsSection, sender->objectName(), sender->isChecked());
    SaveToProgramSettings();
}

TimeCardPaint DriverReportFrame::ReportPaint() const
{
    TimeCardPaint paint;
    paint.Model = services_.Model;
    // The supplied style replaces the whole Settings value, so it must be taken before the
    // report's own fields below are set, or they would be lost.
    if (services_.gridStyle)
        paint.Settings = services_.gridStyle();
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    paint.Settings.CarColorRows = Checked(QStringLiteral("mnuCarColorRows"));
    // Taken from the window's palette, so TakeMainColour has to run first for the grid to follow
    // the main window's colour.
    paint.Settings.GridColour = int32_t(QColorToColour(palette().color(QPalette::Window)));
    paint.Settings.FontColour = int32_t(QColorToColour(grid_->palette().color(QPalette::Text)));
    paint.TeamCars = true;
    return paint;
}

void DriverReportFrame::TakeMainColour()
{
    if (services_.windowColour) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, services_.windowColour());
        setPalette(palette);
    }
}

// --- Columns --------------------------------------------------------------------------------------

int DriverReportFrame::ColumnWidth(const QString& sample) const
{
    // Measured in the grid's current font, so widths have to be worked out again after a font
    // change. A sample 42 pixels wide gives 52.
    return QFontMetrics(grid_->font()).horizontalAdvance(sample) + 10;
}

void DriverReportFrame::SetColumnWidth(int column, int width)
{
    // A negative width hides the column too.
    grid_->setColumnHidden(column, width <= 0);
    if (width > 0)
        grid_->setColumnWidth(column, width);
}

bool DriverReportFrame::ColumnTakesCommands(int column) const
{
    const int columns = grid_->FieldCount();
    // With eight fields and LastColumnFixed, columns 0 to 6 pass and 7 does not; without the rule
    // 7 passes as well. -1 always fails, and so does any column while the grid has no fields.
    return column >= 0 && column < (rules_.LastColumnFixed ? columns - 1 : columns);
}

void DriverReportFrame::HideColumn()
{
    // Checked again because ActiveCol dates from an earlier mouse press and the grid's fields may
    // have changed since.
    if (ColumnTakesCommands(ActiveCol))
        grid_->setColumnHidden(ActiveCol, true);
}

void DriverReportFrame::SetActiveCol(int column, bool rightButton)
{
    // Any press other than a right one on a permitted column clears the choice, so Hide Column
    // cannot act on a column from an earlier click.
    const bool active = rightButton && ColumnTakesCommands(column);
    if (QAction* hide = Item(QStringLiteral("mnuHideColumn")))
        hide->setEnabled(active);
    ActiveCol = active ? column : -1;
}

void DriverReportFrame::SaveLayout()
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    QString error;
    if (SaveSettings(ini, QString(), &error))
        ini.UpdateFile();
}

// --- Sorting, ratings and mouse -------------------------------------------------------------------

void DriverReportFrame::SelectIndex(int column)
{
    SortReportGrid(*grid_, *model_, ResultTable(), sort_, column);
}

void DriverReportFrame::AssignRating(int row, int column)
{
    // Other cells end here without a question: the grid column must be the "Rating" field, and the
    // row must exist in the model.
    ReportTable* table = ResultTable();
    if (!table || row < 0 || row >= model_->rowCount() || !ColumnTakesCommands(column) ||
        grid_->FieldName(column) != QLatin1String("Rating"))
        return;
    const int driverColumn = int(model_->Fields().indexOf(QStringLiteral("Driver")));
    const QVariant driverValue = model_->index(row, driverColumn).data(Qt::EditRole);
    // If the table has no "Driver" field the index above is invalid and its data is null, so both
    // tests lead out here.
    if (driverColumn < 0 || driverValue.isNull())
        return;
    // Copied before the question, because rows may change while it is open; the copy is what the
    // row is compared with afterwards.
    const QString driver = driverValue.toString();
    const QString rating = model_->index(row, column).data(Qt::EditRole).toString();
    const std::optional<QString> answer = AskInput(Prompts(), QStringLiteral("Assign Driver Classification"),
                                                   driver + QStringLiteral(" Classification"), rating);
    // No answer falls back to the rating the cell showed, while an emptied answer stays empty and
    // clears the rating. Blanks around it go, so " Pro " becomes "Pro".
    const QString typed = answer.value_or(rating).trimmed();
    // Read after the question, for the row as it stands now. If that row has gone over to another
    // driver it is left alone, but the ratings file is still written, since its key is the
    // driver's name and not the row.
    const int64_t id = model_->RowId(row);
    // The row is written only while it still shows the driver. A row that cannot be written stops
    // the assignment before the file, unless the report stores the rating all the same.
    if (model_->index(row, driverColumn).data(Qt::EditRole).toString() == driver) {
        try {
            table->updateRow(id, {QStringLiteral("Rating")}, {typed});
        } catch (const std::exception&) {
            if (!rules_.StoreRatingAfterFailedRow)
                throw;
        }
    }
    if (IniFile* file = Ratings())
        file->WriteString(QStringLiteral("Driver Classification"), driver, typed);
    // The rating went straight into the table, so the model is loaded again for the grid to show
    // it.
    model_->Load(table);
}

bool DriverReportFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        int column = -1;
        int row = -1;
        // Qt delivers the mouse events of a table and its header to their viewports, so these are
        // what is compared, and the positions are already in viewport coordinates.
        if (watched == grid_->viewport()) {
            row = grid_->rowAt(at.y());
            // Below the last row there is no row, so the column stays -1 too and a right press
            // there leaves Hide Column disabled.
            column = row >= 0 ? grid_->columnAt(at.x()) : -1;
        } else if (watched == grid_->horizontalHeader()->viewport()) {
            column = grid_->horizontalHeader()->logicalIndexAt(at);
            // Qt's section click signals carry no button, so it is kept here for the function that
            // SetUpContent hands to the grid.
            if (event->type() == QEvent::MouseButtonPress)
                headerButton_ = mouse->button();
        } else {
            return AnalysisWindowFrame::eventFilter(watched, event);
        }
        // The busy state spans the whole handling, including the question that AssignRating asks.
        MouseHandling(true);
        if (event->type() == QEvent::MouseButtonPress) {
            // The row test below keeps a Ctrl click on the header, where row is -1, from assigning
            // a rating.
            SetActiveCol(column, mouse->button() == Qt::RightButton);
        } else if (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::ControlModifier) && row >= 0) {
            RunReportCommand([&] { AssignRating(row, column); });
        }
        MouseHandling(false);
    }
    // The event is passed on after handling, so selection and header clicks still work as usual.
    return AnalysisWindowFrame::eventFilter(watched, event);
}
