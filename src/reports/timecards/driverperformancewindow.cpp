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

AnalysisWindowDesign DriverPerformanceDesign()
{
    AnalysisWindowDesign design;
    design.Name = QStringLiteral("frmDriverPerformance");
    design.Caption = QStringLiteral("Driver Performance");
    design.ClientSize = QSize(640, 480);
    design.StandardItems = false;
    design.CloseKey = QKeySequence(Qt::CTRL | Qt::Key_F4);
    design.CarKinds = CarChangeLaps | CarChangeCrossings | CarChangeEntry;
    design.SettingsStyle = AnalysisWindowDesign::Settings::OwnPlacement;
    design.KeepOnDesktopAfterLoad = true;
    design.ClosesOnlyFloating = true;
    return design;
}

const QString kCaption = QStringLiteral("Driver Performance");
const QString kRatingsSection = QStringLiteral("DriverPerformance");

} // namespace

// --- The model ------------------------------------------------------------------------------------

void DriverPerformanceModel::SetNumbers(bool showMinutes, int timeDigits)
{
    showMinutes_ = showMinutes;
    timeDigits_ = timeDigits;
}

QString DriverPerformanceModel::CellText(int row, int column) const
{
    if (Fields().value(column) == QLatin1String("P"))
        return QString::number(row + 1);
    const QVariantList& values = RowValues(row);
    const QVariant value = column < values.size() ? values[column] : QVariant();
    if (value.isNull())
        return {};
    if (Kind(column) == TimeCardFieldKind::Float)
        return StintReportFloatText(value, showMinutes_, timeDigits_);
    return value.toString();
}

QVariant DriverPerformanceModel::CellStyle(int row, int column) const
{
    if (!Env().Model)
        return {};
    const QVariantList& values = RowValues(row);
    const QString& field = Fields()[column];
    const bool null = column >= values.size() || values[column].isNull();
    // "P" shows the place; it takes no class colour.
    const QString styled = field == QLatin1String("P") ? QString() : field;
    return QVariant::fromValue(StyleTimeCardCell(Env(), RowStyle(row), row + 1, std::nullopt, styled, Kind(column),
                                                 null && field != QLatin1String("P"), CellText(row, column)));
}

// --- The window -----------------------------------------------------------------------------------

TfrmDriverPerformance::TfrmDriverPerformance(AnalysisFrameServices frame, DriverReportServices services,
                                             QWidget* parent)
    : AnalysisWindowFrame(DriverPerformanceDesign(), std::move(frame), parent), services_(std::move(services))
{
    model_ = new DriverPerformanceModel(this);
    grid_ = new DBGrid;
    // Its cells are painted as the stint report's.
    SetUpReportGrid(
        *grid_, model_, GridKind::StintReport, this, Popup(), [this] { return headerButton_; },
        [this](int column) { SelectIndex(column); });
    output_ = std::make_unique<ReportGridOutput>(
        grid_, model_,
        [this] { return services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes")); },
        [this] { return services_.Model ? services_.Model->CurrentSession.TimeDigits : 3; },
        [this] { return table_->Table() != nullptr; });
    SetContent(output_.get());
    BuildPopup();

    report.rebuild = [this] { Rebuild(); };
    report.update = [this](const ModelChangeSet& changes) { Update(changes); };
    report.fontChanged = [this] { FormShow(); };
    report.loadSettings = [this](const IniFile& ini, const QString& section) {
        CountA = ini.ReadFloat(section, QStringLiteral("CountA"), 3);
        CountB = ini.ReadFloat(section, QStringLiteral("CountB"), 10);
    };
    report.saveSettings = [this](IniFile& ini, const QString& section) {
        ini.WriteFloat(section, QStringLiteral("CountA"), CountA);
        ini.WriteFloat(section, QStringLiteral("CountB"), CountB);
        if (grid_->FieldCount() > 2) {
            QString error;
            SaveDBGridColumns(*grid_, LayoutFile(), &error);
        }
    };

    table_ = std::make_unique<DriverPerformanceTable>(*services_.Model, *services_.Database, 0);
    setWindowTitle(kCaption);
}

TfrmDriverPerformance::~TfrmDriverPerformance()
{
    CloseReportGrid(*this, [this] { table_->Drop(); });
}

QString TfrmDriverPerformance::LayoutFile()
{
    return DataFolder + QStringLiteral("DriverPerformanceReport.dbg");
}

IniFile* TfrmDriverPerformance::Ratings() const
{
    return services_.ratings ? services_.ratings() : nullptr;
}

void TfrmDriverPerformance::BuildPopup()
{
    const auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                            std::function<void()> handler) {
        return AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key,
                       [handler = std::move(handler)] { RunReportCommand(handler); });
    };
    const auto option = [this, &add](const char* name, const char* caption, bool checked) {
        QAction* item = add(name, caption, {}, {});
        item->setCheckable(true);
        item->setChecked(checked);
        connect(item, &QAction::triggered, this, [this, item] { toggleMenuItem(item); });
        return item;
    };
    add("mnuHideColumn", "Hide Column", {}, [this] { HideColumn(); })->setEnabled(false);
    add("mnuResetColumns", "Reset Columns", {}, [this] { ResetColumns(); });
    option("mnuShowAll", "Show All Cars", false);

    auto* ratings = new QMenu(QStringLiteral("Driver Ratings"), Popup());
    ratings->setObjectName(QStringLiteral("mnuRatings"));
    Popup()->addMenu(ratings);
    QAction* allRatings = option("mnuAllRatings", "All", true);
    Popup()->removeAction(allRatings);
    ratings->addAction(allRatings);

    option("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    auto* classes = new QMenu(QStringLiteral("Classes"), Popup());
    classes->setObjectName(QStringLiteral("mnuClasses"));
    Popup()->addMenu(classes);
    QAction* allClasses = add("mnuAllClasses", "All", {}, {});
    connect(allClasses, &QAction::triggered, this, [this, allClasses] { toggleMenuItem(allClasses); });
    Popup()->removeAction(allClasses);
    classes->addAction(allClasses);

    Popup()->addSeparator();
    option("mnuCarColorRows", "Car Color Rows", false);
    add("mnuSetFont", "Set Font", {}, [this] { SetContentFont(); });
    Popup()->addSeparator();
    add("mnuRefresh", "Refresh", QKeySequence(Qt::Key_F5), [this] { FormShow(); });
    add("mnuSaveCSV", "Save CSV", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    add("mnuCopyToClipboard", "Copy To Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    add("mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintContent(); });
    add("Savelayout1", "Save layout", {}, [this] { SaveLayout(); });
    add("LoadLayout1", "Load Layout", {}, [this] { LoadLayout(); });
    add("mnuClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { CloseWindow(); });
    add("mnuSetLapsToCompare", "Set # Laps To Compare", {}, [this] { SetLapsToCompare(); });
    add("mnuUpdateCarList", "Update Car List", QKeySequence(Qt::Key_F6), [this] { UpdateCarList(); });
    connect(Popup(), &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
}

bool TfrmDriverPerformance::Checked(const QString& itemName) const
{
    const QAction* item = Item(itemName);
    return item && item->isChecked();
}

void TfrmDriverPerformance::SetChecked(const QString& itemName, bool checked)
{
    if (QAction* item = Item(itemName))
        item->setChecked(checked);
}

QMenu* TfrmDriverPerformance::SubMenu(const QString& name) const
{
    return Popup()->findChild<QMenu*>(name);
}

QAction* TfrmDriverPerformance::RatingItem(const QString& rating)
{
    QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    if (!ratings)
        return nullptr;
    for (QAction* item : ratings->actions()) {
        if (item->objectName() == QLatin1String("mnuAllRatings"))
            continue;
        if (QString(item->text()).remove(QLatin1Char('&')).compare(rating, Qt::CaseInsensitive) == 0)
            return item;
    }
    QString caption = rating;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(caption, ratings);
    const QString name = ClassFilter::ItemName(rating);
    item->setObjectName(name);
    item->setCheckable(true);
    const IniFile* file = Ratings();
    item->setChecked(!file || file->ReadBool(kRatingsSection, name, true));
    connect(item, &QAction::triggered, this, [this, item] { toggleMenuItem(item); });
    ratings->addAction(item);
    return item;
}

DriverPerformanceOptions TfrmDriverPerformance::Options()
{
    DriverPerformanceOptions options;
    options.CountA = CountA;
    options.CountB = CountB;
    options.ShowAll = Checked(QStringLiteral("mnuShowAll"));
    options.AllRatings = Checked(QStringLiteral("mnuAllRatings"));
    options.Ratings = Ratings();
    options.ratingChecked = [this](const QString& rating) {
        const QAction* item = RatingItem(rating);
        return item && item->isChecked();
    };
    return options;
}

// --- Car list and classes -------------------------------------------------------------------------

void TfrmDriverPerformance::FillCarList()
{
    if (!services_.Model)
        return;
    DriverCarListOptions options;
    options.ShowAll = Checked(QStringLiteral("mnuShowAll"));
    options.ExcludeOtherClasses = Checked(QStringLiteral("mnuExcludeOtherClasses"));
    options.SelectedCars = true;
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
    if (showAllNext)
        SetChecked(QStringLiteral("mnuShowAll"), true);
}

void TfrmDriverPerformance::ppmMenuPopup()
{
    if (QMenu* ratings = SubMenu(QStringLiteral("mnuRatings")))
        ratings->menuAction()->setVisible(true);
    if (QAction* all = Item(QStringLiteral("mnuAllRatings")))
        all->setVisible(true);
    if (!services_.Model)
        return;
    FillClassItems(SubMenu(QStringLiteral("mnuClasses")), classes_, services_.Model->ClassTable,
                   ClassFilter::FileName(), objectName(), [this](QAction* item) { toggleMenuItem(item); });
}

void TfrmDriverPerformance::toggleMenuItem(QAction* sender)
{
    if (sender && sender->objectName() == QLatin1String("mnuAllClasses")) {
        if (const QMenu* classes = SubMenu(QStringLiteral("mnuClasses")))
            for (QAction* item : classes->actions())
                if (!ClassOfItem(item).isEmpty())
                    item->setChecked(true);
        sender->setChecked(false);
    }
    FillCarList();
    const QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    if (IniFile* file = Ratings(); file && sender && ratings && ratings->actions().contains(sender) &&
                                   sender->objectName() != QLatin1String("mnuAllRatings"))
        file->WriteBool(kRatingsSection, sender->objectName(), sender->isChecked());
    SaveToProgramSettings();
    table_->Drop();
    model_->Load(nullptr);
    FormShow();
    if (services_.tabDriverPerformanceShow)
        services_.tabDriverPerformanceShow();
}

// --- Refresh --------------------------------------------------------------------------------------

void TfrmDriverPerformance::FormShow()
{
    if (Docked() && !isVisible())
        return;
    if (services_.windowColour) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, services_.windowColour());
        setPalette(palette);
    }
    // The class items follow the class table before the cars are listed by them.
    ppmMenuPopup();
    FillCarList();
    RefreshReport();
}

void TfrmDriverPerformance::Rebuild()
{
    table_->Drop();
    model_->Load(nullptr);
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
    table_->Refresh(cars.isEmpty() ? CarList : cars, Options());
    ApplyPaint();
    const QStringList before = model_->Fields();
    model_->Load(table_->Table());
    if (made || model_->Fields() != before) {
        ResetColumns();
        QStringList unknown;
        if (QFile::exists(LayoutFile()) && (!LoadDBGridColumns(*grid_, LayoutFile(), &unknown) || !unknown.isEmpty()))
            ResetColumns();
        int shown = 0;
        for (int column = 0; column < grid_->FieldCount(); ++column)
            shown += grid_->isColumnHidden(column) ? 0 : 1;
        if (shown < 6)
            ResetColumns();
    }
    Retitle();
    if (model_->rowCount() > 0 && !grid_->currentIndex().isValid())
        grid_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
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
    if (services_.Model && services_.Model->ClassTable.size() != classCount_) {
        classCount_ = services_.Model->ClassTable.size();
        ppmMenuPopup();
    }
    FillCarList();
    // A lap dispatcher's call refreshes every listed car; a tick's set only the cars it names.
    QStringList cars = UpdateAskedByDispatcher() ? CarList : ChangedDriverCars(*services_.Model, changes, CarList);
    for (const QString& car : CarList)
        if (!before.contains(car) && !cars.contains(car))
            cars.append(car);
    if (!cars.isEmpty())
        RefreshReport(cars);
}

void TfrmDriverPerformance::TickChanges(const ModelChangeSet& changes)
{
    if (changes.hasSession(SessionChangeDatabaseReopened))
        table_->Release();
    AnalysisWindowFrame::TickChanges(changes);
}

void TfrmDriverPerformance::ApplyPaint()
{
    TimeCardPaint paint;
    int digits = 3;
    if (services_.Model) {
        paint.Model = services_.Model;
        digits = services_.Model->CurrentSession.TimeDigits;
    }
    if (services_.gridStyle)
        paint.Settings = services_.gridStyle();
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    paint.Settings.CarColorRows = Checked(QStringLiteral("mnuCarColorRows"));
    paint.Settings.GridColour = int32_t(QColorToColour(palette().color(QPalette::Window)));
    paint.Settings.FontColour = int32_t(QColorToColour(grid_->palette().color(QPalette::Text)));
    paint.TeamCars = true;
    const bool minutes = services_.mainItemChecked && services_.mainItemChecked(QStringLiteral("mnuShowMinutes"));
    model_->SetNumbers(minutes, digits);
    model_->SetPaint(std::move(paint));
}

void TfrmDriverPerformance::Retitle()
{
    const int a = int(model_->Fields().indexOf(QStringLiteral("Top_A")));
    const int b = int(model_->Fields().indexOf(QStringLiteral("Top_B")));
    if (a >= 0)
        model_->setHeaderData(a, Qt::Horizontal, TopLapsTitle(CountA));
    if (b >= 0)
        model_->setHeaderData(b, Qt::Horizontal, TopLapsTitle(CountB));
}

// --- Columns --------------------------------------------------------------------------------------

int TfrmDriverPerformance::ColumnWidth(const QString& sample) const
{
    return QFontMetrics(grid_->font()).horizontalAdvance(sample) + 10;
}

void TfrmDriverPerformance::ResetColumns()
{
    grid_->ResetColumns();
    Retitle();
    const QMenu* ratings = SubMenu(QStringLiteral("mnuRatings"));
    const bool ratingsShown = ratings && ratings->actions().size() >= 2;
    for (int column = 0; column < grid_->FieldCount(); ++column) {
        const QString field = grid_->FieldName(column);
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
        grid_->setColumnHidden(column, width == 0);
        if (width > 0)
            grid_->setColumnWidth(column, width);
    }
}

void TfrmDriverPerformance::HideColumn()
{
    if (ActiveCol >= 0 && ActiveCol < grid_->FieldCount())
        grid_->setColumnHidden(ActiveCol, true);
}

void TfrmDriverPerformance::SetActiveCol(int column, bool rightButton)
{
    if (QAction* hide = Item(QStringLiteral("mnuHideColumn")))
        hide->setEnabled(column >= 0 && rightButton);
    ActiveCol = rightButton ? column : -1;
}

void TfrmDriverPerformance::SaveLayout()
{
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    QString error;
    if (SaveSettings(ini, QString(), &error))
        ini.UpdateFile();
}

void TfrmDriverPerformance::LoadLayout()
{
    if (QFile::exists(LayoutFile()))
        LoadDBGridColumns(*grid_, LayoutFile());
    if (grid_->FieldCount() > 5)
        toggleMenuItem(nullptr);
    else
        ResetColumns();
}

void TfrmDriverPerformance::LoadSettings(const IniFile& ini, const QString& section)
{
    AnalysisWindowFrame::LoadSettings(ini, section);
    setWindowTitle(kCaption);
}

// --- Sorting, ratings and mouse -------------------------------------------------------------------

void TfrmDriverPerformance::SelectIndex(int column)
{
    SortReportGrid(*grid_, *model_, table_->Table(), sort_, column);
}

void TfrmDriverPerformance::AssignRating(int row, int column)
{
    ReportTable* table = table_->Table();
    if (!table || row < 0 || row >= model_->rowCount() || grid_->FieldName(column) != QLatin1String("Rating"))
        return;
    const int driverColumn = int(model_->Fields().indexOf(QStringLiteral("Driver")));
    const QVariant driverValue = model_->index(row, driverColumn).data(Qt::EditRole);
    if (driverColumn < 0 || driverValue.isNull())
        return;
    const QString driver = driverValue.toString();
    const QString rating = model_->index(row, column).data(Qt::EditRole).toString();
    const UserPrompts prompts = services_.prompts ? services_.prompts() : DialogUserPrompts();
    const std::optional<QString> answer = AskInput(prompts, QStringLiteral("Assign Driver Classification"),
                                                   driver + QStringLiteral(" Classification"), rating);
    const QString typed = answer.value_or(rating).trimmed();
    const int64_t id = model_->RowId(row);
    // The row is written only while it still shows the driver; a failure stops before the file.
    if (model_->index(row, driverColumn).data(Qt::EditRole).toString() == driver)
        table->updateRow(id, {QStringLiteral("Rating")}, {typed});
    if (IniFile* file = Ratings())
        file->WriteString(QStringLiteral("Driver Classification"), driver, typed);
    model_->Load(table);
}

bool TfrmDriverPerformance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        int column = -1;
        int row = -1;
        if (watched == grid_->viewport()) {
            row = grid_->rowAt(at.y());
            column = row >= 0 ? grid_->columnAt(at.x()) : -1;
        } else if (watched == grid_->horizontalHeader()->viewport()) {
            column = grid_->horizontalHeader()->logicalIndexAt(at);
            if (event->type() == QEvent::MouseButtonPress)
                headerButton_ = mouse->button();
        } else {
            return AnalysisWindowFrame::eventFilter(watched, event);
        }
        if (event->type() == QEvent::MouseButtonPress) {
            SetActiveCol(column, mouse->button() == Qt::RightButton);
        } else if (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::ControlModifier) && row >= 0) {
            RunReportCommand([&] { AssignRating(row, column); });
        }
    }
    return AnalysisWindowFrame::eventFilter(watched, event);
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmDriverPerformance::SetLapsToCompare()
{
    const UserPrompts prompts = services_.prompts ? services_.prompts() : DialogUserPrompts();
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
    const UserPrompts prompts = services_.prompts ? services_.prompts() : DialogUserPrompts();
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
    model_->Load(nullptr);
    // "CLASS=" is found without regard to case; the cars keep the case they were typed in.
    const qsizetype at = text.indexOf(QLatin1String("CLASS="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const QString className = text.mid(at + 6).trimmed();
        text = text.left(at);
        for (const TCompetitorInfo& car : services_.Model->ViewCompetitors())
            if (car.ClassName.trimmed().compare(className, Qt::CaseInsensitive) == 0)
                text += QLatin1Char(',') + car.Number;
    }
    if (!text.isEmpty())
        for (const QString& piece : text.split(QLatin1Char(',')))
            if (!CarList.contains(piece))
                CarList.append(piece);
    RefreshReport();
    FormShow();
}
