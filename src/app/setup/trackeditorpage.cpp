/*
 * Builds the track editing tab and carries data between its widgets and a shared RaceModel. Fill
 * copies the model into the boxes and grids; Save gathers the widget texts back and hands them to
 * the core functions, which do the checking and converting. The commands follow one pattern: ask
 * the user with the model unlocked, change the model under the input lock, release it, then refill
 * the grids from the model. That lock is a plain std::mutex shared with code outside the page, so
 * no method may call Fill, another locking method or a service that takes the lock while holding
 * it.
 */
#include "app/setup/trackeditorpage.h"

#include "app/setup/core/setupvalues.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/trackdefinition.h"
#include "shared/numberformat.h"
#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString TrackEditorConfirm = QStringLiteral("Confirm");
// Put into the tow box by a double click on it (see eventFilter); the list begins and ends with a
// comma as well as being separated by them.
const QString DefaultTowLines = QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
const QString TimelineCaption = QStringLiteral("Add/Edit Timeline");
const QString CustomTCaption = QStringLiteral("Over Ride TrackInfo");

// The boxes that Save reads, by object name.
const std::pair<const char*, QString TrackEditorBoxes::*> TrackEditorBoxFields[] = {
    {"edtTrackLength", &TrackEditorBoxes::TrackLength}, {"edtStartLine", &TrackEditorBoxes::StartLine},
    {"edtControlLine", &TrackEditorBoxes::SFLine},      {"edtPitControlLine", &TrackEditorBoxes::PitSFLine},
    {"edtBlendLine", &TrackEditorBoxes::BlendLine},     {"edtBlendTrack", &TrackEditorBoxes::BlendTrack},
    {"edtStintStart", &TrackEditorBoxes::StintStart},   {"edtStintEnd", &TrackEditorBoxes::StintEnd},
    {"edtPitInCommit", &TrackEditorBoxes::PitInCommit}, {"edtPitLane", &TrackEditorBoxes::PitLane},
    {"edtInLap", &TrackEditorBoxes::InLap},             {"edtOutLap", &TrackEditorBoxes::OutLap},
    {"edtTowTimeLines", &TrackEditorBoxes::TowLines},
};

// The widest texts the grids' columns are made for.
const QStringList TimelineSamples{QStringLiteral("XXXXX"), QStringLiteral("0.000000X"), QStringLiteral("XXXXX"),
                                  QStringLiteral("XXX"), QStringLiteral("XXX")};
// Samples are matched to columns by position, so these twelve entries have to stay in the column
// order of SectionTitles(). ShowRows stops at the shorter of samples and columns, so a column
// without a sample would keep its default width.
const QStringList SectionSamples{QStringLiteral("XXXXX"),     QStringLiteral("XXXXX"),    QStringLiteral("XXXXX"),
                                 QStringLiteral("XXXXX"),     QStringLiteral("0.000000X"), QStringLiteral("00.0000X"),
                                 QStringLiteral("XXX"),       QStringLiteral("XXX"),      QStringLiteral("XXX"),
                                 QStringLiteral("XXX"),       QStringLiteral("XXX"),      QStringLiteral("XXX")};

// Makes the settings common to both grids. The parent owns the grid, and a null hint means no
// tooltip.
QTableWidget* NewTrackGrid(const char* name, const char* hint, QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    if (hint)
        grid->setToolTip(QString::fromUtf8(hint));
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the edit triggers because the timelines grid uses it to start
    // EditTimeline.
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::SelectedClicked);
    return grid;
}

// item() gives null for a cell that was never filled, such as those of the blank row ShowRows
// keeps in an empty grid; that reads as empty text.
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// Makes and connects the widgets without reading the model, so the page can exist before there is
// any track data; the values arrive with the first Fill. The object names matter beyond styling:
// boxes_ is keyed by them, and TrackEditorBoxFields finds the boxes through the same strings.
TrackEditorPage::TrackEditorPage(TrackEditorServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("trackEditorPage"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);

    auto* track = new QFormLayout;
    AddBox(track, "edtTrackName", "Name");
    AddBox(track, "edtTrackVenue", "Venue");
    QLineEdit* length = AddBox(track, "edtTrackLength", "Track Length (miles)");
    // The label that addRow made for this box is kept because Fill changes its text between miles
    // and kilometres.
    lengthLabel_ = qobject_cast<QLabel*>(track->labelForField(length));
    maxTrackTime_ = AddBox(track, "edtMaxTrackTime", "Max Track Time",
                           "Maximum time for on track lap. Used for tracks with no pit lines.");
    QLineEdit* tow = AddBox(track, "edtTowTimeLines", "Tow Timelines",
                            "Timelines in include in Tow Filter calculations (blank for all timelines)");
    // The filter catches the double click that fills in DefaultTowLines.
    tow->installEventFilter(this);
    left->addLayout(track);

    auto* lines = new QGroupBox(QStringLiteral("Control Lines"), this);
    auto* linesForm = new QFormLayout(lines);
    AddBox(linesForm, "edtControlLine", "Finish (SF)", "Finish Line label. VERY IMPORTANT.");
    AddBox(linesForm, "edtPitControlLine", "Pit (SFP)",
           "Pit Lane S/F line. If Pit Lane does not cross the SF line, use SF line.");
    AddBox(linesForm, "edtStartLine", "Start (SF)");
    AddBox(linesForm, "edtBlendLine", "Blend Pit");
    AddBox(linesForm, "edtBlendTrack", "Blend Track");
    AddBox(linesForm, "edtStintStart", "Stint Start");
    AddBox(linesForm, "edtStintEnd", "Stint End");
    AddBox(linesForm, "edtPitInCommit", "Pit In Commit");
    left->addWidget(lines);

    auto* special = new QGroupBox(QStringLiteral("Special Sections"), this);
    auto* specialForm = new QFormLayout(special);
    AddBox(specialForm, "edtPitLane", "Pit Lane");
    AddBox(specialForm, "edtInLap", "In Lap");
    AddBox(specialForm, "edtOutLap", "Out Lap");
    left->addWidget(special);

    auto* unitsBox = new QGroupBox(QStringLiteral("Units"), this);
    unitsBox->setObjectName(QStringLiteral("rdoUnits"));
    auto* unitsLayout = new QHBoxLayout(unitsBox);
    units_ = new QButtonGroup(this);
    const char* unitNames[] = {"metres", "inches", "miles"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(unitNames[i]), unitsBox);
        // The button id doubles as the TrackUnit value: Unit() casts it straight back. The order
        // of unitNames therefore has to follow the enum, 0 for metres, 1 for inches and 2 for
        // miles.
        units_->addButton(button, i);
        unitsLayout->addWidget(button);
    }
    units_->button(static_cast<int>(TrackUnit::Inches))->setChecked(true);
    // idClicked comes from user clicks and not from setChecked, so Fill can select a unit without
    // starting itself again. The full fill redraws boxes and grids in the new unit, which replaces
    // edits that were not saved.
    connect(units_, &QButtonGroup::idClicked, this, [this](int) { Fill(true); });
    left->addWidget(unitsBox);

    ignoreT_ = new QCheckBox(QStringLiteral("Ignore $T"), this);
    ignoreT_->setObjectName(QStringLiteral("ckIgnoreT"));
    // Stays hidden and disabled until RevealIgnoreT, which runs on a Shift+Ctrl+right press on the
    // page or when a full Fill finds the track messages switched off.
    ignoreT_->setVisible(false);
    ignoreT_->setEnabled(false);
    // clicked, unlike toggled, is not sent for setChecked, so showing the state in Fill does not
    // write it back to the decoder.
    connect(ignoreT_, &QCheckBox::clicked, this, &TrackEditorPage::SetIgnoreT);
    customT_ = new QCheckBox(QStringLiteral("Custom $T"), this);
    customT_->setObjectName(QStringLiteral("ckCustomT"));
    connect(customT_, &QCheckBox::clicked, this, &TrackEditorPage::SetCustomT);
    // The filter lets a right press on the box run SetCustomT with its present state, so the
    // replacement text can be edited again without unchecking first.
    customT_->installEventFilter(this);
    left->addWidget(ignoreT_);
    left->addWidget(customT_);

    const auto button = [this, left](const char* name, const char* caption, void (TrackEditorPage::*run)()) {
        auto* pressed = new QPushButton(QString::fromLatin1(caption), this);
        pressed->setObjectName(QString::fromLatin1(name));
        connect(pressed, &QPushButton::clicked, this, run);
        left->addWidget(pressed);
    };
    button("btnTrackLoad", "Load", &TrackEditorPage::Load);
    button("btnTrackSave", "Save", &TrackEditorPage::Save);
    button("btnAddSection", "Add Section", &TrackEditorPage::AddSection);
    button("btnRegenerateSectionTImes", "Regenerate SectionTimes", &TrackEditorPage::Regenerate);
    left->addStretch(1);

    timelines_ = NewTrackGrid("sgdTimeLines", nullptr, this);
    sections_ = NewTrackGrid(
        "sgdSections",
        "Track Section table. Updated with data feed when available. Use to change Alias and Section Type. "
        "SPD=Speed Trap, PIT=Pit Section, PHY=Physical Section, LOG=Logical Section. Hit Save after editing to "
        "apply changes.",
        this);
    layout->addWidget(timelines_, 2);
    layout->addWidget(sections_, 5);
    // Each press notes its row, because the later commands run from keys, buttons or the menu and
    // have no cell of their own.
    connect(timelines_, &QTableWidget::cellPressed, this, [this](int row, int) { timelineRow_ = row; });
    connect(sections_, &QTableWidget::cellPressed, this, [this](int row, int) { activeRow_ = row; });
    connect(timelines_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { EditTimeline(); });
    // Key releases are used rather than presses: the press of Return first ends the cell's editor,
    // and the release then reaches the grid with the typed text in the cell.
    timelines_->installEventFilter(this);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("ppmTrackEditor"));
    const auto item = [this](const char* name, const char* caption, void (TrackEditorPage::*run)()) {
        QAction* action = menu_->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, run);
    };
    item("mnuTrackDeleteSection", "Delete Section", &TrackEditorPage::DeleteSection);
    item("DisableSection", "Disable Section", &TrackEditorPage::DisableSection);
    item("mnuApplyTimelinetoSections", "Apply Timeline to Sections", &TrackEditorPage::ApplyTimelineToSections);
    item("mnuRenameTrack", "Reset Track", &TrackEditorPage::ResetTrack);
    sections_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which both rowAt and the viewport's mapToGlobal
    // expect. Below the last row rowAt gives -1, and Delete Section and Disable Section then do
    // nothing. popup returns at once, so the row has to be stored before the menu opens.
    connect(sections_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = sections_->rowAt(at.y());
        activeRow_ = row;
        menu_->popup(sections_->viewport()->mapToGlobal(at));
    });
    // Both grids must be assigned by now, since ShowRows compares its argument with timelines_ to
    // choose the column samples.
    ShowRows(timelines_, TimelineTitles(), {});
    ShowRows(sections_, SectionTitles(), {});
}

// Adds one labelled line edit and registers it in boxes_ under its object name, so a repeated name
// would replace the earlier entry. boxes_ does not own the edits; their Qt parent does.
QLineEdit* TrackEditorPage::AddBox(QFormLayout* form, const char* name, const char* caption, const char* hint)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    if (hint)
        edit->setToolTip(QString::fromUtf8(hint));
    form->addRow(QString::fromUtf8(caption), edit);
    boxes_.insert(edit->objectName(), edit);
    return edit;
}

// Without an input lock this returns a unique_lock that holds no mutex, so callers need no
// separate case. The result must be kept in a named variable; a discarded one unlocks at once.
std::unique_lock<std::mutex> TrackEditorPage::Lock() const
{
    return services_.inputLock ? std::unique_lock<std::mutex>(*services_.inputLock) : std::unique_lock<std::mutex>();
}

// checkedId is -1 when no button is checked, and inches, the unit the constructor selects, stands
// in for it.
TrackUnit TrackEditorPage::Unit() const
{
    const int id = units_->checkedId();
    return id < 0 ? TrackUnit::Inches : static_cast<TrackUnit>(id);
}

// Replaces the whole content of a grid. Rows may be shorter than the titles, leaving blank cells,
// and cells beyond the last title are dropped.
void TrackEditorPage::ShowRows(QTableWidget* grid, const QStringList& titles, const QList<TrackGridRow>& rows)
{
    const QSignalBlocker blocker(grid);
    grid->setColumnCount(static_cast<int>(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    // At least one (empty) data row.
    grid->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    // setRowCount keeps the items of the rows that remain, so without this old text would show
    // through wherever a new row has fewer cells.
    grid->clearContents();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size() && c < titles.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    // Rows fit "Xy" and columns their samples; the grid is as wide as its columns.
    const QFontMetrics metrics(grid->font());
    grid->verticalHeader()->setDefaultSectionSize(metrics.height() + 3);
    const QStringList& samples = grid == timelines_ ? TimelineSamples : SectionSamples;
    // The sum starts at 25 and adds each column plus 1. A column whose sample is 60 pixels wide
    // and whose title is 45 gets 60 + 5 = 65 and adds 66; with a second column of 40 the minimum
    // width is 25 + 66 + 41 = 132.
    int width = 25;
    for (int c = 0; c < samples.size() && c < grid->columnCount(); ++c) {
        const int column = std::max(metrics.horizontalAdvance(samples.at(c)),
                                    metrics.horizontalAdvance(titles.value(c))) + 5;
        grid->setColumnWidth(c, column);
        width += column + 1;
    }
    grid->setMinimumWidth(width);
}

// Each row has exactly columnCount texts, with blank cells as empty strings, so a caller can index
// by column. A grid without data still yields one row of empty texts, because ShowRows keeps a
// blank row.
QList<TrackGridRow> TrackEditorPage::GridRows(const QTableWidget* grid) const
{
    QList<TrackGridRow> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        TrackGridRow row;
        for (int c = 0; c < grid->columnCount(); ++c)
            row << CellText(grid, r, c);
        rows.append(row);
    }
    return rows;
}

// Copies the model into the widgets and drops what was typed into the parts it fills. It takes the
// input lock itself, so callers must have released theirs. Without a model it leaves the widgets
// as they are.
void TrackEditorPage::Fill(bool full)
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    // The decoder's switch is read under the input lock of its own.
    const std::optional<bool> trackMessagesOn =
        full && services_.trackMessagesOn ? services_.trackMessagesOn() : std::nullopt;
    auto lock = Lock();
    if (full) {
        const TrackEditorBoxes boxes = TrackEditorBoxesOf(*model);
        // A name that has no box is skipped silently, so a misspelt entry in TrackEditorBoxFields
        // shows up as a box that stays empty, not as an error.
        const auto set = [this](const char* name, const QString& text) {
            if (QLineEdit* edit = boxes_.value(QString::fromLatin1(name))) {
                edit->setText(text);
                // A text longer than its box shows from its start, not its tail.
                edit->setCursorPosition(0);
            }
        };
        set("edtTrackName", model->TrackModel.TrackName);
        set("edtTrackVenue", model->TrackModel.Venue);
        for (const auto& [name, field] : TrackEditorBoxFields)
            set(name, boxes.*field);
        const bool metric = model->CurrentSession.Metric;
        lengthLabel_->setText(metric ? QStringLiteral("Track Length (km)") : QStringLiteral("Track Length (miles)"));
        // Metres is selected before the rows are made, because TimelineRows and SectionRows below
        // are given Unit(); a metric session therefore shows its grids in metres.
        if (metric) {
            const QSignalBlocker blocker(units_);
            units_->button(static_cast<int>(TrackUnit::Metres))->setChecked(true);
        }
        set("edtMaxTrackTime", SecondsText(model->MaxTrackTime, model->CurrentSession.TimeDivisor, 15,
                                           model->CurrentSession.TimeDigits));
        // The box is the inverse of the switch: messages off means checked, and then the box is
        // also revealed so the user can see why messages are missing. An empty optional leaves box
        // and visibility alone.
        if (trackMessagesOn) {
            const QSignalBlocker blocker(ignoreT_);
            ignoreT_->setChecked(!*trackMessagesOn);
            if (!*trackMessagesOn)
                RevealIgnoreT();
        }
        ShowRows(timelines_, TimelineTitles(), TimelineRows(*model, Unit()));
    }
    {
        const QSignalBlocker blocker(customT_);
        // The check mark follows the stored text, so an empty replacement counts as switched off
        // even if the user has just ticked the box.
        customT_->setChecked(!model->CustomTrackMessage.isEmpty());
    }
    ShowRows(sections_, SectionTitles(), SectionRows(*model, Unit()));
}

// Fill(false) has released the lock by the time it is taken again here; holding it across both
// would deadlock. The model is used unchecked, so callers test it first. Section cells typed but
// not saved are replaced, as that grid is drawn from the model again.
void TrackEditorPage::FillAfterTimelineEdit()
{
    Fill(false);
    const auto lock = Lock();
    ShowRows(timelines_, TimelineTitles(), TimelineRows(*services_.model, Unit()));
}

// The reverse of the loop in Fill, through the same table, so a new box needs one table entry to
// be both shown and saved. Boxes without an entry, such as edtMaxTrackTime, are not part of what
// Save passes on.
TrackEditorBoxes TrackEditorPage::Boxes() const
{
    TrackEditorBoxes boxes;
    for (const auto& [name, field] : TrackEditorBoxFields)
        if (const QLineEdit* edit = boxes_.value(QString::fromLatin1(name)))
            boxes.*field = edit->text();
    return boxes;
}

void TrackEditorPage::Save()
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    // The texts are copied before locking, and the same copy later supplies the length and name
    // for the error message.
    QList<TrackGridRow> rows = GridRows(sections_);
    int bad = -1;
    {
        auto lock = Lock();
        bad = SaveTrackEdits(*model, rows, Boxes(), Unit());
    }
    // A result of 0 or more is the index of the refused row, shown to the user counted from 1:
    // index 2 is reported as row 3. Returning here skips SaveAndStore, so the typed cells stay in
    // the grid to be corrected.
    if (bad >= 0) {
        ShowMessageBox(QStringLiteral("The length \"%1\" of section %2 (row %3) is not a number. Nothing was saved.")
                           .arg(rows.at(bad).value(SectionLength), rows.at(bad).value(SectionName))
                           .arg(bad + 1),
                       MessageIcon::Error);
        return;
    }
    SaveAndStore();
}

// Expects a model and an unlocked input lock. The definition file is written first, then the
// database, and the refill comes last so the tab shows what the model now holds.
void TrackEditorPage::SaveAndStore()
{
    RaceModel* model = services_.model;
    // Called before Lock() because this service takes the input lock itself.
    if (services_.saveMapDefinition)
        services_.saveMapDefinition();
    {
        auto lock = Lock();
        try {
            // A failed store is written to the debug log and goes no further, so the refill below
            // still happens and the edits stay in the model.
            StoreTrackDefinition(*model);
        } catch (const std::exception& error) {
            model->DebugLog.writeLine(QStringLiteral("Track editor: the track definition was not stored: ") +
                                      QString::fromLocal8Bit(error.what()));
        }
    }
    Fill(true);
}

// Adds a section, or edits the one that already has the typed name. The lock is taken in short
// blocks between the prompts, so an open dialog does not hold up other users of the model.
// Cancelling any prompt ends the command before PlaceSection.
void TrackEditorPage::AddSection()
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    const std::optional<QString> name = InputQuery(QStringLiteral("Add Section"), QStringLiteral("Section Name"), {});
    if (!name)
        return;
    // Copies of the present labels, so the prompts can offer them after the lock is released; for
    // a new section they stay empty.
    QString start;
    QString end;
    bool exists = false;
    {
        auto lock = Lock();
        const int i = FindSection(*model, *name);
        exists = i >= 0;
        if (exists) {
            start = model->TrackModel.Sections.at(i).StartLine;
            end = model->TrackModel.Sections.at(i).EndLine;
        }
    }
    const QString caption = (exists ? QStringLiteral("Edit Section ") : QStringLiteral("Add Section ")) + *name;
    const std::optional<QString> startLine = InputQuery(caption, QStringLiteral("Start Label"), start);
    if (!startLine)
        return;
    const std::optional<QString> endLine = InputQuery(caption, QStringLiteral("End Label"), end);
    if (!endLine)
        return;
    CustomSection made;
    {
        auto lock = Lock();
        made = MakeCustomSection(*model, *name, *startLine, *endLine);
    }
    // A label that matches no timeline is allowed if the user insists: Ignore carries on to
    // PlaceSection, while any other answer ends the command.
    if (!made.StartFound || !made.EndFound) {
        QString text;
        if (!made.StartFound && !made.EndFound)
            text = QStringLiteral("Section Timelines (") + *startLine + QStringLiteral(", ") + *endLine +
                   QStringLiteral(") not found. Please use valid timelines for the start and end of the section.");
        else if (!made.EndFound)
            text = QStringLiteral("Section End Timeline (") + *endLine +
                   QStringLiteral(") not found. Please use a valid timeline for the end of the section.");
        else
            text = QStringLiteral("Section Start Timeline (") + *startLine +
                   QStringLiteral(") not found. Please use a valid timeline for the start of the section.");
        text += QStringLiteral(" Cancel to Abort, Ignore to Add anyways.");
        if (AskChoice(TrackEditorConfirm, text, {DialogButton::Cancel, DialogButton::Ignore}, DialogButton::Cancel) !=
            DialogButton::Ignore)
            return;
    }
    {
        auto lock = Lock();
        PlaceSection(*model, made.Section);
    }
    // Both calls take the lock themselves, which is why PlaceSection sits in a block of its own.
    SaveAndStore();
    Regenerate();
}

// Goes from grid row to model index by the section's name, not by row number, since the model can
// have changed since the grid was filled. The stored row is checked against the present row count
// because a refill may have shortened the grid. The blank row has no name and gives -1.
int TrackEditorPage::ActiveSection() const
{
    if (activeRow_ < 0 || activeRow_ >= sections_->rowCount() || !services_.model)
        return -1;
    const QString name = CellText(sections_, activeRow_, SectionName);
    return name.isEmpty() ? -1 : FindSection(*services_.model, name);
}

// Returns the name and not the index: the model may change while the question is open, so callers
// look the index up again under the lock. An empty result covers both no section and a refusal,
// and cannot be mistaken for a real one because ActiveSection rejects empty names.
QString TrackEditorPage::ConfirmActiveSection(const QString& question, const QString& warning) const
{
    const int i = ActiveSection();
    if (i < 0)
        return {};
    const QString name = services_.model->TrackModel.Sections.at(i).Name;
    if (AskChoice(TrackEditorConfirm, question + name + warning, {DialogButton::Ok, DialogButton::Cancel},
                  DialogButton::Cancel) != DialogButton::Ok)
        return {};
    return name;
}

void TrackEditorPage::DeleteSection()
{
    const QString name = ConfirmActiveSection(
        QStringLiteral("Delete Section "), QStringLiteral("? This will remove the section from all reports, proceed "
                                                          "with caution. Not recommended during sessions."));
    if (name.isEmpty())
        return;
    {
        auto lock = Lock();
        RemoveSection(*services_.model, FindSection(*services_.model, name));
    }
    SaveAndStore();
    Regenerate();
}

void TrackEditorPage::DisableSection()
{
    const QString name = ConfirmActiveSection(QStringLiteral("Deactivate Section "),
                                              QStringLiteral("? This will deactivate the section."));
    if (name.isEmpty())
        return;
    {
        // The leading :: below selects the free function; without it the name would resolve to
        // this method, which takes no arguments.
        auto lock = Lock();
        ::DisableSection(*services_.model, FindSection(*services_.model, name));
    }
    Fill(false);
}

void TrackEditorPage::ApplyTimelineToSections()
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    bool applied = false;
    QString failure;
    // The lock is declared inside the try block, so it is released before the handler runs and
    // before a message box opens.
    try {
        auto lock = Lock();
        applied = ApplyTimelinesToSections(*model);
    } catch (const std::exception& error) {
        // The sections are in place; the rebuild that failed is reported.
        applied = true;
        failure = QString::fromLocal8Bit(error.what());
    }
    // False means there was no usable timeline, so the user is told and the grids are left as they
    // are.
    if (!applied) {
        ShowMessageBox(QStringLiteral("Apply Timeline to Sections needs a timeline that is not a pit lane timeline."),
                       MessageIcon::Warning);
        return;
    }
    if (!failure.isEmpty())
        ShowMessageBox(failure, MessageIcon::Error);
    FillAfterTimelineEdit();
}

void TrackEditorPage::ResetTrack()
{
    // With no model the question is not asked at all, since || stops at its first true operand.
    if (!services_.model || !AskYesNo(TrackEditorConfirm, QStringLiteral("Clear Track Configuration?")))
        return;
    auto lock = Lock();
    ::ResetTrack(*services_.model);
}

// Edits the timeline in the grid's current row or, with no row or no matching label, asks for a
// new one from empty prompts. The grids are refilled at the end even if nothing was stored.
void TrackEditorPage::EditTimeline()
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    const int row = timelines_->currentRow();
    QString label = row >= 0 ? CellText(timelines_, row, TimelineName) : QString();
    QString distance;
    {
        auto lock = Lock();
        const int i = FindTimeLine(*model, label, false);
        if (i < 0)
            label.clear();
        else
            distance = PlainDecimalText(model->TrackModel.TimeLines.at(i).Distance);
    }
    label = InputBox(TimelineCaption, QStringLiteral("Timeline label"), label).trimmed();
    if (!label.isEmpty()) {
        const QString typed = InputBox(TimelineCaption, QStringLiteral("Distance from SF"), distance).trimmed();
        // The distance is read in metres whatever unit button is checked, matching the model's
        // value offered in the prompt. Unreadable text becomes -1.0 and so is refused by the same
        // test as a negative distance: "abc" stores nothing, while a distance of 0 passes.
        const double metres = ReadTimelineDistance(typed, TrackUnit::Metres).value_or(-1.0);
        if (metres >= 0) {
            const QString trackLine =
                InputBox(TimelineCaption, QStringLiteral("Track Timeline, enter equivalent track timeline name."), label)
                    .trimmed();
            auto lock = Lock();
            StoreTimeline(*model, label, metres, trackLine);
        }
    }
    FillAfterTimelineEdit();
}

// Return or Enter stores the distance typed in the row, and Delete removes the timeline after a
// question. The row is the one last pressed with the mouse, and it is ignored if the grid has
// since become shorter.
void TrackEditorPage::TimelineKeyReleased(int key)
{
    RaceModel* model = services_.model;
    const int row = timelineRow_;
    if (!model || row < 0 || row >= timelines_->rowCount())
        return;
    // A copy of the row's texts, so the name stays valid even if the grid is refilled while the
    // question is open.
    const TrackGridRow cells = GridRows(timelines_).at(row);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto lock = Lock();
        StoreTimelineDistance(*model, cells, Unit());
    } else if (key == Qt::Key_Delete) {
        if (AskYesNo(TrackEditorConfirm, QStringLiteral("Delete Timeline?"))) {
            auto lock = Lock();
            RemoveTimeline(*model, cells.value(TimelineName));
        }
    } else {
        // Other keys leave before the refill; otherwise each arrow key or typed letter would
        // redraw both grids.
        return;
    }
    FillAfterTimelineEdit();
}

void TrackEditorPage::RevealIgnoreT()
{
    ignoreT_->setVisible(true);
    ignoreT_->setEnabled(true);
}

void TrackEditorPage::SetIgnoreT(bool ignore)
{
    // The check box says "ignore" and the service says "on", hence the negation, the same as in
    // Fill.
    if (services_.setTrackMessagesOn)
        services_.setTrackMessagesOn(!ignore);
}

// Switching on asks for the replacement text, offering the present replacement or else the last
// track message received; switching off clears it. The Fill at the end sets the check mark from
// what was stored, so confirming an empty text unticks the box.
void TrackEditorPage::SetCustomT(bool on)
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    if (on) {
        QString offered;
        {
            auto lock = Lock();
            offered = model->CustomTrackMessage.isEmpty() ? model->TrackModel.LastTrackMessage
                                                          : model->CustomTrackMessage;
        }
        // One line of any length: a line break would split the message in two.
        QString text = InputBox(CustomTCaption, QStringLiteral("Enter replacement $T"), offered);
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        {
            auto lock = Lock();
            // The round trip limits the stored message to Latin-1; characters outside that set do
            // not survive it.
            model->CustomTrackMessage = QString::fromLatin1(text.toLatin1());
        }
        // Sent after the block above has released the lock, because this service takes it. Feeding
        // the line in lets the new message take effect without waiting for the next one from the
        // feed.
        if (!text.isEmpty() && services_.injectFeedLine)
            services_.injectFeedLine(text);
    } else {
        auto lock = Lock();
        model->CustomTrackMessage.clear();
    }
    Fill(false);
}

// Run by its button and after a section is added or deleted. It takes the lock itself, so those
// callers invoke it with the lock released.
void TrackEditorPage::Regenerate()
{
    if (!services_.model)
        return;
    auto lock = Lock();
    RegenerateSectionTimes(*services_.model);
}

void TrackEditorPage::Load()
{
    if (services_.loadMap)
        services_.loadMap();
    Fill(false);
}

void TrackEditorPage::mousePressEvent(QMouseEvent* event)
{
    // Masking first and then comparing requires both Shift and Ctrl; either alone fails, while a
    // further key such as Alt does not matter.
    if (event->button() == Qt::RightButton &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == (Qt::ShiftModifier | Qt::ControlModifier))
        RevealIgnoreT();
    QWidget::mousePressEvent(event);
}

// Handles the three watched widgets: key releases in the timelines grid, a double click in the tow
// box and a right press on Custom $T. Each event is then passed to the base class, which does not
// consume it, so the widget still reacts in its usual way.
bool TrackEditorPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == timelines_ && event->type() == QEvent::KeyRelease)
        TimelineKeyReleased(static_cast<QKeyEvent*>(event)->key());
    else if (watched == boxes_.value(QStringLiteral("edtTowTimeLines")) && event->type() == QEvent::MouseButtonDblClick)
        boxes_.value(QStringLiteral("edtTowTimeLines"))->setText(DefaultTowLines);
    else if (watched == customT_ && event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        SetCustomT(customT_->isChecked());
    return QWidget::eventFilter(watched, event);
}
