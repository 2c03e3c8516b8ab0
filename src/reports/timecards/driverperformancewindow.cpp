/*
 * Runs a report window that computes lap figures for a list of cars into a report table and shows
 * them in a grid. Feed changes reach Update, which picks the affected cars and hands them to
 * RefreshReport; that refreshes table_, loads the result into rows_ and lets the grid draw it
 * through CellText and CellStyle. CarList, CountA, CountB and the menu's checked items decide what
 * is computed. Commands that change the shape of the report drop table_, empty rows_ and then
 * refresh, so the grid starts again from a fresh table.
 */
#include "reports/timecards/driverperformancewindow.h"

#include "model/racemodel.h"
#include "reports/timecards/core/timecardcells.h"
#include "reports/timecards/reportgridoutput.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"
#include "ui/classitems.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace {

const QString kCaption = QStringLiteral("Driver Performance");

AnalysisWindowDesign DriverPerformanceDesign()
{
    AnalysisWindowDesign design =
        DriverReportDesign(QStringLiteral("frmDriverPerformance"), kCaption, QKeySequence(Qt::CTRL | Qt::Key_F4));
    design.SettingsStyle = AnalysisWindowDesign::Settings::OwnPlacement;
    return design;
}
const QString kRatingsSection = QStringLiteral("DriverPerformance");

} // namespace

// --- The model ------------------------------------------------------------------------------------

void DriverPerformanceModel::SetNumbers(bool showMinutes, int timeDigits)
{
    // These values are only stored and no view is told, so the caller has to repaint;
    // RefreshReport does so with the viewport update near its end.
    showMinutes_ = showMinutes;
    timeDigits_ = timeDigits;
}

QString DriverPerformanceModel::CellText(int row, int column) const
{
    // The place is the row's position in the grid, not a stored value: row 0 shows "1" whatever
    // the table holds in "P".
    if (Fields().value(column) == QLatin1String("P"))
        return QString::number(row + 1);
    const QVariant value = CellValue(row, column);
    if (value.isNull())
        return {};
    // Only float columns depend on the minutes and digits settings; other kinds show their value
    // as plain text, and a null shows as an empty cell.
    if (Kind(column) == TimeCardFieldKind::Float)
        return StintReportFloatText(value, showMinutes_, timeDigits_);
    return value.toString();
}

QVariant DriverPerformanceModel::CellStyle(int row, int column) const
{
    // Without a model in the paint environment the cell gets no style of its own.
    if (!Env().Model)
        return {};
    const QVariantList& values = RowValues(row);
    const QString& field = Fields()[column];
    // A row may hold fewer values than there are columns; the missing ones count as null. "P" is
    // excepted below because its text comes from the row position and so is there even when the
    // value is null.
    const bool null = column >= values.size() || values[column].isNull();
    // "P" shows the place; it takes no class colour.
    const QString styled = field == QLatin1String("P") ? QString() : field;
    return QVariant::fromValue(StyleTimeCardCell(Env(), RowStyle(row), row + 1, std::nullopt, styled, Kind(column),
                                                 null && field != QLatin1String("P"), CellText(row, column)));
}

// --- The window -----------------------------------------------------------------------------------

TfrmDriverPerformance::TfrmDriverPerformance(AnalysisFrameServices frame, DriverReportServices services,
                                             QWidget* parent)
    : DriverReportFrame(DriverPerformanceDesign(), std::move(frame), std::move(services),
                        DriverReportRules{kRatingsSection, true, false, false}, parent)
{
    rows_ = new DriverPerformanceModel(this);
    // The callback dereferences table_, which is created only at the end of this constructor, so
    // it must not run before then.
    SetUpContent(rows_, [this] { return table_->Table() != nullptr; });
    BuildPopup();

    report.rebuild = [this] { Rebuild(); };
    report.update = [this](const ModelChangeSet& changes) { Update(changes); };
    report.fontChanged = [this] { FormShow(); };
    // A settings section without these keys gives 3 and 10 as the two lap counts.
    report.loadSettings = [this](const IniFile& ini, const QString& section) {
        CountA = ini.ReadFloat(section, QStringLiteral("CountA"), 3);
        CountB = ini.ReadFloat(section, QStringLiteral("CountB"), 10);
    };
    report.saveSettings = [this](IniFile& ini, const QString& section) {
        ini.WriteFloat(section, QStringLiteral("CountA"), CountA);
        ini.WriteFloat(section, QStringLiteral("CountB"), CountB);
        // The layout file is written only with more than two columns in the grid, so closing the
        // window with an empty grid keeps the layout saved earlier.
        if (grid_->FieldCount() > 2) {
            QString error;
            SaveDBGridColumns(*grid_, LayoutFile(), &error);
        }
    };

    // Both pointers are dereferenced here, so the services need a model and a database when the
    // window is built, and both have to outlive table_ if it keeps the references. services_ is
    // used because the services parameter has been moved from.
    table_ = std::make_unique<DriverPerformanceTable>(*services_.Model, *services_.Database, 0);
    setWindowTitle(kCaption);
}

TfrmDriverPerformance::~TfrmDriverPerformance()
{
    // The drop is passed as a callback while the members still exist; table_ itself is destroyed
    // only after this body ends.
    CloseReportGrid(*this, [this] { table_->Drop(); });
}

QString TfrmDriverPerformance::LayoutFile()
{
    // No separator is inserted, so DataFolder has to end with one.
    return DataFolder + QStringLiteral("DriverPerformanceReport.dbg");
}

ReportTable* TfrmDriverPerformance::ResultTable() const
{
    return table_->Table();
}

void TfrmDriverPerformance::BuildPopup()
{
    AddLeadingItems({});
    Popup()->addSeparator();
    AddOption("mnuCarColorRows", "Car Color Rows", false);
    AddCommand("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
    Popup()->addSeparator();
    AddOutputItems([this] { FormShow(); }, [this] { LoadLayout(); });
    AddCommand("mnuClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { CloseWindow(); });
    AddCommand("mnuSetLapsToCompare", "Set # Laps To Compare", {}, [this] { SetLapsToCompare(); });
    AddCommand("mnuUpdateCarList", "Update Car List", QKeySequence(Qt::Key_F6), [this] { UpdateCarList(); });
}

DriverPerformanceOptions TfrmDriverPerformance::Options()
{
    DriverPerformanceOptions options;
    options.CountA = CountA;
    options.CountB = CountB;
    options.ShowAll = Checked(QStringLiteral("mnuShowAll"));
    options.AllRatings = Checked(QStringLiteral("mnuAllRatings"));
    options.Ratings = Ratings();
    // The callback looks up the menu item each time it is called, and a rating without an item
    // counts as unchecked. It captures this window, so the returned options must not outlive it.
    options.ratingChecked = [this](const QString& rating) {
        const QAction* item = RatingItem(rating);
        return item && item->isChecked();
    };
    return options;
}

// --- Options ------------------------------------------------------------------------------------

void TfrmDriverPerformance::toggleMenuItem(QAction* sender)
{
    // sender may be null: LoadLayout passes nullptr to get the drop and refresh without a
    // particular option having changed.
    ApplyOptionChange(sender);
    table_->Drop();
    rows_->Load(nullptr);
    FormShow();
    if (services_.settingsTab)
        services_.settingsTab();
}

// --- Refresh --------------------------------------------------------------------------------------

void TfrmDriverPerformance::FormShow()
{
    // A docked window that is not visible does no work here; it is filled when FormShow runs with
    // it visible.
    if (Docked() && !isVisible())
        return;
    TakeMainColour();
    // The class items follow the class table before the cars are listed by them.
    ppmMenuPopup();
    FillCarList();
    RefreshReport();
}

void TfrmDriverPerformance::Rebuild()
{
    table_->Drop();
    rows_->Load(nullptr);
    // A rebuild also forgets the chosen sort order, which toggleMenuItem leaves alone.
    sort_ = {QString(), QString()};
    FormShow();
}

void TfrmDriverPerformance::RefreshReport(const QStringList& cars)
{
    if (!services_.Model || !services_.Database)
        return;
    setWindowTitle(kCaption + QStringLiteral(" - calculating"));
    if (CarList.isEmpty())
        FillCarList();
    const bool made = table_->OpenTable();
    // An empty cars argument means the whole CarList, so a caller with nothing to refresh must not
    // call this at all; Update checks for that.
    table_->Refresh(cars.isEmpty() ? CarList : cars, Options());
    ApplyPaint();
    // The field names are taken before Load so that a changed set of columns can be noticed
    // afterwards. On an ordinary refresh they match, and the user's column widths and order stay
    // untouched.
    const QStringList before = rows_->Fields();
    rows_->Load(table_->Table());
    if (made || rows_->Fields() != before) {
        ResetColumns();
        QStringList unknown;
        // A saved layout is used only if it loads and names no unknown field; otherwise the
        // default columns come back.
        if (QFile::exists(LayoutFile()) && (!LoadDBGridColumns(*grid_, LayoutFile(), &unknown) || !unknown.isEmpty()))
            ResetColumns();
        int shown = 0;
        for (int column = 0; column < grid_->FieldCount(); ++column)
            shown += grid_->isColumnHidden(column) ? 0 : 1;
        // A layout that leaves fewer than six columns visible is discarded on screen: five shown
        // columns bring the defaults back, six are kept.
        if (shown < 6)
            ResetColumns();
    }
    // The lap counts can change while the columns stay the same, as after SetLapsToCompare, so the
    // titles are set on every refresh and not only after a column reset.
    Retitle();
    // With no current cell the last row is selected; an existing selection is left where it is.
    if (rows_->rowCount() > 0 && !grid_->currentIndex().isValid())
        grid_->setCurrentIndex(rows_->index(rows_->rowCount() - 1, 0));
    grid_->viewport()->update();
    setWindowTitle(kCaption);
}

void TfrmDriverPerformance::Update(const ModelChangeSet& changes)
{
    if (!table_->Table()) {
        FormShow();
        return;
    }
    // The list follows the cars as they arrive (the class items with them); a car new to it is
    // refreshed whole.
    const QStringList before = CarList;
    // Only the number of classes is compared, so the class items are rebuilt when a class is added
    // or removed, not when one is renamed.
    if (services_.Model && services_.Model->ClassTable.size() != classCount_) {
        classCount_ = services_.Model->ClassTable.size();
        ppmMenuPopup();
    }
    FillCarList();
    // A lap dispatcher's call refreshes every listed car; a tick's set only the cars it names.
    QStringList cars = UpdateAskedByDispatcher() ? CarList : ChangedDriverCars(*services_.Model, changes, CarList);
    // With 12 and 34 listed before, 56 new in CarList and a tick naming only 34, cars becomes 34,
    // 56.
    for (const QString& car : CarList)
        if (!before.contains(car) && !cars.contains(car))
            cars.append(car);
    // This test is needed because RefreshReport would take an empty list as every car in CarList.
    if (!cars.isEmpty())
        RefreshReport(cars);
}

void TfrmDriverPerformance::TickChanges(const ModelChangeSet& changes)
{
    // The table is released before the base class handles the set, so whatever that handling
    // starts no longer meets a table tied to the database as it was before reopening.
    if (changes.hasSession(SessionChangeDatabaseReopened))
        table_->Release();
    AnalysisWindowFrame::TickChanges(changes);
}

void TfrmDriverPerformance::ApplyPaint()
{
    rows_->SetNumbers(ShowMinutes(), TimeDigits());
    rows_->SetPaint(ReportPaint());
}

void TfrmDriverPerformance::Retitle()
{
    // indexOf gives -1 when the loaded table has no such column, as with an empty grid, and that
    // title is then skipped.
    const int a = int(rows_->Fields().indexOf(QStringLiteral("Top_A")));
    const int b = int(rows_->Fields().indexOf(QStringLiteral("Top_B")));
    if (a >= 0)
        rows_->setHeaderData(a, Qt::Horizontal, TopLapsTitle(CountA));
    if (b >= 0)
        rows_->setHeaderData(b, Qt::Horizontal, TopLapsTitle(CountB));
}

// --- Columns --------------------------------------------------------------------------------------

void TfrmDriverPerformance::ResetColumns()
{
    grid_->ResetColumns();
    Retitle();
    const QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    // Rating gets width 0 unless the ratings submenu has at least two entries, since with fewer
    // there is nothing to tell apart.
    const bool ratingsShown = ratings && ratings->actions().size() >= 2;
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const QString field = grid_->FieldName(column);
        // Width of a lap time, used for every field not named below.
        int width = ColumnWidth(QStringLiteral("00:00:00.000"));
        if (field == QLatin1String("P"))
            width = ColumnWidth(QStringLiteral("XX"));
        else if (field == QLatin1String("Car") || field == QLatin1String("Laps") || field == QLatin1String("GL"))
            width = ColumnWidth(QStringLiteral("000"));
        else if (field == QLatin1String("Driver"))
            width = ColumnWidth(QStringLiteral("XXXXXXXXXXXXXXXX"));
        else if (field == QLatin1String("Class"))
            width = ColumnWidth(QStringLiteral("XXXXX"));
        else if (field == QLatin1String("Rating"))
            width = ratingsShown ? ColumnWidth(QStringLiteral("COMPLETED")) : 0;
        SetColumnWidth(column, width);
    }
}

void TfrmDriverPerformance::LoadLayout()
{
    if (QFile::exists(LayoutFile()))
        LoadDBGridColumns(*grid_, LayoutFile());
    // toggleMenuItem drops the table and refreshes, and RefreshReport may then read the layout
    // file again for the new columns. With five fields or fewer only the default widths are set.
    if (grid_->FieldCount() > 5)
        toggleMenuItem(nullptr);
    else
        ResetColumns();
}

void TfrmDriverPerformance::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    // Set after the base call so that a title applied there does not stay.
    setWindowTitle(kCaption);
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmDriverPerformance::SetLapsToCompare()
{
    const UserPrompts prompts = Prompts();
    // CountA is asked for first, then CountB. No answer falls back to the text shown, so the
    // second question still follows. Text that cannot be read ends the loop: that count keeps its
    // value, and a CountA already changed stays changed.
    for (double* count : {&CountA, &CountB}) {
        const QString shown = LapsToCompareText(*count);
        const std::optional<QString> answer = AskInput(
            prompts, QStringLiteral("Number of Best Laps to Compare"),
            QStringLiteral("First top number or % of laps to compare (") + shown + QStringLiteral(")."), shown);
        const std::optional<double> read = ReadLapsToCompare(answer.value_or(shown));
        if (!read)
            break;
        *count = *read;
    }
    FormShow();
}

void TfrmDriverPerformance::UpdateCarList()
{
    if (!services_.Model)
        return;
    const QString shown = CarList.join(QLatin1Char(','));
    CarList.clear();
    const UserPrompts prompts = Prompts();
    // A dismissed prompt yields the previous list, so the report is made again for the same cars;
    // a blank answer is different and clears the list.
    QString text = AskInput(prompts, QStringLiteral("Driver Performance Report"),
                            QStringLiteral("Cars to display (blank=all cars, CLASS=<ClassName> to include all cars "
                                           "from <ClassName>)"),
                            shown)
                       .value_or(shown);
    SetChecked(QStringLiteral("mnuShowAll"), false);
    const TSessionInfo& session = services_.Model->CurrentSession;
    setWindowTitle(Docked() ? QStringLiteral("Driver Performance Report")
                            : QStringLiteral("Driver Performance Report [") + session.EventName + QLatin1Char('-') +
                                  session.TrackName + QLatin1Char(' ') + session.SessionCode + QStringLiteral(" at ") +
                                  FormatSeconds(session.ElapsedSeconds, true, 3) + QLatin1Char(']'));
    table_->Drop();
    rows_->Load(nullptr);
    // "CLASS=" is found without regard to case; the cars keep the case they were typed in.
    const qsizetype at = text.indexOf(QLatin1String("CLASS="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // Everything after the six characters of "CLASS=" is the class name, so car numbers have
        // to come before it. In "12,class=GT3" the match is at 3, the name starts at 9 and "12,"
        // remains as the typed part.
        const QString className = text.mid(at + 6).trimmed();
        text = text.left(at);
        for (const TCompetitorInfo& car : services_.Model->ViewCompetitors())
            if (car.ClassName.trimmed().compare(className, Qt::CaseInsensitive) == 0)
                text += QLatin1Char(',') + car.Number;
    }
    // With blank text CarList stays empty and RefreshReport calls FillCarList. Otherwise pieces
    // are compared exactly and kept once, in order of first appearance: "12,34,12" gives 12, 34.
    if (!text.isEmpty())
        for (const QString& piece : text.split(QLatin1Char(',')))
            if (!CarList.contains(piece))
                CarList.append(piece);
    RefreshReport();
    FormShow();
}
