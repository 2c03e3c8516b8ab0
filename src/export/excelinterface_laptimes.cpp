// The Lap Times tab of the spreadsheet export window: one row of controls per listed car under
// the column labels, and the row menu.

#include "export/excelinterface.h"

#include "model/racemodel.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

// Lays out the fixed part of the tab: the labels fill grid row 0, and RebuildCarRows later adds
// the cars from row carRowsBase_ down. The right-click handlers use ppmLapTimes only when they
// run, so BuildLapTimesMenu may come after this method, but must have run before the first right
// click.
void TfrmExcelInterface::BuildLapTimesTab()
{
    tabLapTimes = new QWidget(pgMain);
    tabLapTimes->setObjectName(QStringLiteral("tabLapTimes"));
    pgMain->addTab(tabLapTimes, QStringLiteral("Lap Times "));
    auto* layout = new QVBoxLayout(tabLapTimes);
    auto* scroll = new QScrollArea(tabLapTimes);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    carGrid_ = new QGridLayout(content);
    carGrid_->setHorizontalSpacing(2);
    carGrid_->setVerticalSpacing(0);
    const QStringList& labels = LapTimeColumnLabels();
    for (int c = 0; c < labels.size(); ++c)
        carGrid_->addWidget(new QLabel(labels.at(c), content), 0, c, Qt::AlignLeft | Qt::AlignBottom);
    // The header row takes the height of the label in column 0 plus 5 pixels. There must be at
    // least one label, because itemAtPosition gives null for an empty cell.
    carGrid_->setRowMinimumHeight(0, carGrid_->itemAtPosition(0, 0)->sizeHint().height() + 5);
    // An empty column far to the right takes the spare width, so the controls stay packed at the
    // left. Section cells start at column 12, so up to 188 of them (columns 12 to 199) fit before
    // it.
    carGrid_->setColumnStretch(200, 1);
    scroll->setWidget(content);
    layout->addWidget(scroll);

    // A right click on the tab outside a car's check box names no row.
    for (QWidget* area : {static_cast<QWidget*>(tabLapTimes), content}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& at) {
            // Must come before popup: the menu's aboutToShow handler reads activeObject_ to decide
            // whether the entries for a single car are shown.
            activeObject_ = nullptr;
            ppmLapTimes->popup(area->mapToGlobal(at));
        });
    }
}

// Makes the menu from one table. The object names matter beyond this loop: the aboutToShow handler
// finds its two actions by them, so a renamed entry has to be renamed there too.
void TfrmExcelInterface::BuildLapTimesMenu()
{
    ppmLapTimes = new QMenu(this);
    ppmLapTimes->setObjectName(QStringLiteral("ppmLapTimes"));
    struct Item
    {
        const char* Name;
        const char* Caption;
        std::function<void()> Run;
    };
    const Item items[] = {
        {"mnuAddCar", "Add Car", [this] { mnuAddCarClick(); }},
        {"mnuAddClass", "Add Class", [this] { mnuAddClassClick(); }},
        {"mnuAddAllCars", "Add All Cars", [this] { mnuAddAllCarsClick(); }},
        {"mnuEditCarNumber", "Edit Car Number", [this] { mnuEditCarNumberClick(); }},
        {"mnuDeleteCar", "Delete Car", [this] { mnuDeleteCarClick(); }},
        {"mnuClearCarList", "Clear List", [this] { mnuClearCarListClick(); }},
        {"mnuLoadSettings", "Load Settings", [this] { mnuLoadSettingsClick(); }},
        {"mnuSaveSettings", "Save Settings", [this] { SaveSettingsTo(true); }},
        {"mnuApplySheettoall", "Apply Sheet to all",
         [this] {
             // This changes the rows of the list, not the sheet boxes on screen, so the controls
             // are made again to show the new sheets.
             export_->LapTimes.ApplyFirstSheetToAll();
             RebuildCarRows();
         }},
        {"mnuAutoPopulateCells", "Auto Populate Cells", [this] { AutoPopulateCells(); }},
        {"mnuRefreshLapTimes", "Refresh", [this] { export_->RefreshLapTimes(); }},
    };
    for (const Item& item : items) {
        QAction* action = ppmLapTimes->addAction(QString::fromLatin1(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        // The connection keeps its own copy of Run, so the handler outlives the local table.
        connect(action, &QAction::triggered, this, item.Run);
    }
    // Editing and deleting need a row: the check box right-clicked last.
    connect(ppmLapTimes, &QMenu::aboutToShow, this, [this] {
        // The pointer is only compared with the check boxes of the present rows. A right click
        // beside them leaves it null, and both entries are hidden.
        bool row = false;
        for (const CarRowControls& controls : carRows_)
            row = row || (activeObject_ && controls.Enabled == activeObject_);
        for (const char* name : {"mnuEditCarNumber", "mnuDeleteCar"})
            if (QAction* action = ppmLapTimes->findChild<QAction*>(QString::fromLatin1(name)))
                action->setVisible(row);
    });
}

// The number of section cells a listed car gets, handed to the list when cars are added or loaded.
// Without a model it is 0.
int TfrmExcelInterface::SectionCount() const
{
    return services_.Model ? int(services_.Model->TrackModel.Sections.size()) : 0;
}

// Throws away the controls of all rows and makes new ones from the list. The handlers made here
// hold their row's index, so a change in the number or order of rows must be followed by this
// call: after row 1 of three is deleted, the car at index 2 moves to index 1, and its old controls
// would write to the wrong place.
void TfrmExcelInterface::RebuildCarRows()
{
    for (CarRowControls& row : carRows_) {
        QList<QWidget*> controls{row.Enabled, row.Sheet};
        for (QLineEdit* cell : row.Cells)
            controls.append(cell);
        controls.append(QList<QWidget*>(row.Sections.begin(), row.Sections.end()));
        for (QWidget* control : controls) {
            carGrid_->removeWidget(control);
            // deleteLater leaves the control alive until the event loop gets to it. Hidden, it
            // does not show among the new rows in the meantime.
            control->hide();
            // The row menu may run from this very check box's right click.
            control->deleteLater();
        }
    }
    carRows_.clear();
    // The remembered check box is on its way out. Forgetting it keeps the menu from matching a box
    // that no longer stands for a row.
    if (activeObject_)
        activeObject_ = nullptr;
    QWidget* content = carGrid_->parentWidget();
    const int cellWidth = fontMetrics().horizontalAdvance(QStringLiteral("XXXXXX")) + 8;
    const QStringList sheets = LiveSheetNames();
    QList<LapTimeRow>& rows = export_->LapTimes.Rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const LapTimeRow& data = rows.at(i);
        const int gridRow = carRowsBase_ + int(i);
        CarRowControls row;
        row.Enabled = new QCheckBox(data.Number, content);
        // Set before the signal is connected, so filling the box does not write back to the list.
        // The sheet box and the cells keep the same order.
        row.Enabled->setChecked(data.Enabled);
        row.Enabled->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row.Enabled, &QCheckBox::toggled, this, [this, i](bool checked) {
            // Old controls live on for a moment after the list has shrunk, so a late signal can
            // carry an index past the end. The check drops it.
            if (i < export_->LapTimes.Count())
                export_->LapTimes.Rows()[i].Enabled = checked;
        });
        QCheckBox* box = row.Enabled;
        connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
            activeObject_ = box;
            ppmLapTimes->popup(box->mapToGlobal(at));
        });
        carGrid_->addWidget(row.Enabled, gridRow, 0);
        row.Sheet = new SheetComboBox(content);
        row.Sheet->addItems(sheets);
        // Sets the text instead of picking an entry, so a stored sheet name stays visible even
        // when the workbook does not list it. It also replaces the first entry, which a combo box
        // selects by itself when it is filled.
        row.Sheet->setEditText(data.Sheet);
        connect(row.Sheet, &QComboBox::editTextChanged, this, [this, i](const QString& text) {
            if (i < export_->LapTimes.Count())
                export_->LapTimes.Rows()[i].Sheet = text;
        });
        carGrid_->addWidget(row.Sheet, gridRow, 1);
        const auto& cells = LapTimeRowCells();
        for (size_t c = 0; c < cells.size(); ++c) {
            auto* edit = new QLineEdit(data.*cells[c].Cell, content);
            edit->setFixedWidth(cellWidth);
            // A pointer to the row's field, captured by value, lets one handler body serve each of
            // the fixed text columns.
            QString LapTimeRow::*member = cells[c].Cell;
            connect(edit, &QLineEdit::textChanged, this, [this, i, member](const QString& text) {
                if (i < export_->LapTimes.Count())
                    export_->LapTimes.Rows()[i].*member = text;
            });
            row.Cells[c] = edit;
            carGrid_->addWidget(edit, gridRow, 2 + int(c));
        }
        // Goes by the cells the row really has, not by SectionCount, which may have changed since
        // the car was added. The handler checks both indexes again, as a row can come back from a
        // load with fewer sections.
        for (qsizetype s = 0; s < data.SectionCells.size(); ++s) {
            auto* edit = new QLineEdit(data.SectionCells.at(s), content);
            edit->setFixedWidth(cellWidth);
            connect(edit, &QLineEdit::textChanged, this, [this, i, s](const QString& text) {
                if (i < export_->LapTimes.Count() && s < export_->LapTimes.Rows()[i].SectionCells.size())
                    export_->LapTimes.Rows()[i].SectionCells[s] = text;
            });
            row.Sections.append(edit);
            // Columns 0 and 1 hold the check box and the sheet box, and the fixed cells start at
            // 2, which leaves them room for ten (2 to 11). An eleventh would land on the first
            // section's column.
            carGrid_->addWidget(edit, gridRow, 12 + int(s));
        }
        carRows_.push_back(row);
    }
    carGrid_->setRowStretch(carRowsBase_ + int(rows.size()) + 1, 1);
}

void TfrmExcelInterface::AddCarToList(const QString& number)
{
    if (export_->LapTimes.Add(number, SectionCount()))
        RebuildCarRows();
}

void TfrmExcelInterface::mnuAddCarClick()
{
    // A cancelled box gives the default, here the empty string, which goes on to Add like a typed
    // number. Add's result decides whether the rows are made again.
    AddCarToList(InputBox(QStringLiteral("Add Car to Lap Times Export List"),
                          QStringLiteral("Enter Car Number to add to Lap Times Export List"), QString()));
}

// Holds the model for two short reads and lets go while the input box waits for the user. The
// numbers are copied out under the second hold, so the list and the controls are changed without
// it.
void TfrmExcelInterface::mnuAddClassClick()
{
    if (!services_.Model)
        return;
    QString teamClass;
    {
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        teamClass = services_.Model->ReferenceCompetitor.ClassName;
    }
    // A cancelled box gives its default: the team car's class.
    const QString className = InputBox(QStringLiteral("Add Cars in Class to Lap Times Export List"),
                                       QStringLiteral("Enter Class Name to add to Lap Times Export List"), teamClass);
    QStringList numbers;
    {
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        for (const TCompetitorInfo& car : services_.Model->CompetitorList)
            if (car.ClassName == className)
                numbers.append(car.Number);
    }
    bool added = false;
    // Add stands before the "||" so that it runs for each number. The other way round, the first
    // car added would end the adding.
    for (const QString& number : numbers)
        added = export_->LapTimes.Add(number, SectionCount()) || added;
    if (added)
        RebuildCarRows();
}

// Copies the numbers under the hold and adds them after it. The rows are made again once at the
// end, not per car.
void TfrmExcelInterface::mnuAddAllCarsClick()
{
    if (!services_.Model)
        return;
    QStringList numbers;
    {
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        for (const TCompetitorInfo& car : services_.Model->CompetitorList)
            numbers.append(car.Number);
    }
    bool added = false;
    for (const QString& number : numbers)
        added = export_->LapTimes.Add(number, SectionCount()) || added;
    if (added)
        RebuildCarRows();
}

namespace {

// The result also serves as the index into the list, because RebuildCarRows makes one entry per
// row in list order. It is -1 for a null box or one that belongs to no present row.
int CarRowOf(const std::vector<TfrmExcelInterface::CarRowControls>& rows, const QCheckBox* box)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (box && rows[i].Enabled == box)
            return int(i);
    return -1;
}

} // namespace

void TfrmExcelInterface::mnuEditCarNumberClick()
{
    const int index = CarRowOf(carRows_, activeObject_);
    if (index < 0)
        return;
    const QString current = export_->LapTimes.Rows().at(index).Number;
    const QString number = InputBox(QStringLiteral("Edit Car Number"), QStringLiteral("Enter New Car Number"), current);
    // Covers a cancelled box as well, since that returns the current number.
    if (number == current)
        return;
    // The list is saved and loaded by number: an empty or repeated one would lose its row.
    if (!export_->LapTimes.Rename(index, number)) {
        ShowMessageBox(number.isEmpty() ? QStringLiteral("A car number cannot be empty.")
                                        : QStringLiteral("Car ") + number + QStringLiteral(" is already in the list."),
                       MessageIcon::Warning);
        return;
    }
    // A new number changes neither the count nor the order of rows, so the indexes held by the
    // handlers stay right and the new text is enough.
    carRows_[size_t(index)].Enabled->setText(number);
}

void TfrmExcelInterface::mnuDeleteCarClick()
{
    const int index = CarRowOf(carRows_, activeObject_);
    if (index < 0)
        return;
    export_->LapTimes.Delete(index);
    RebuildCarRows();
}

void TfrmExcelInterface::mnuClearCarListClick()
{
    export_->LapTimes.Clear();
    RebuildCarRows();
}

void TfrmExcelInterface::SaveCarList(IniFile& ini)
{
    export_->LapTimes.Save(ini);
}

void TfrmExcelInterface::LoadCarList(const IniFile& ini)
{
    // The section count is the one at this moment, so a list loaded before there is a model is
    // loaded with 0 sections.
    export_->LapTimes.Load(ini, SectionCount());
    RebuildCarRows();
}
