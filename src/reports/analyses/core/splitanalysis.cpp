/*
 * Fills the split report table in one run: refreshOnce() makes or reuses the table, gathers rows
 * in memory from the database or the view lists, completes them in passes and writes them. The
 * passes build on one another: the theoretical lap feeds the ranking, and the section gaps may
 * need the rank of P1. What ties them together is sections_, set when the table is made: its index
 * is also the index into a row's sections, and its column numbers tell writeRows() where to write.
 * Refresh() wraps this and may run it a second time.
 */
#include "reports/analyses/core/splitanalysis.h"

#include "model/changeset.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "reports/analyses/core/splitrows.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace {

const QString kSplitTableName = QStringLiteral("FastestSplits");
// The order is fixed: writeRows() addresses these columns by number, with IDX as 0 and Engine as
// 10. A column added here moves the section columns, whose start is taken from the schema size,
// but not the numbers in writeRows().
const char* const kSplitFixedColumns[][2] = {
    {"IDX", "INTEGER"},        {"Rank", "INTEGER"},       {"No", "VARCHAR(4)"},      {"Class", "VARCHAR(20)"},
    {"Rating", "VARCHAR(10)"}, {"Driver", "VARCHAR(80)"}, {"LapTime", "INTEGER"},    {"FLapTime", "INTEGER"},
    {"DeltaLap", "INTEGER"},   {"DeltaFL2OL", "INTEGER"}, {"Engine", "VARCHAR(20)"},
};

// The ten companion columns of section n, in table order after the section's own.
QStringList SplitCompanionColumns(int n)
{
    const QString s = QStringLiteral("S") + QString::number(n);
    // writeRows() puts its values in by position, so a change of order here needs the same change
    // in its value list.
    return {QStringLiteral("Delta") + QString::number(n),
            QStringLiteral("SR") + QString::number(n),
            s + QStringLiteral("_Lap"),
            s + QStringLiteral("_ElapsedTime"),
            s + QStringLiteral("_TOD"),
            s + QStringLiteral("_T10"),
            s + QStringLiteral("_T05"),
            s + QStringLiteral("_SD"),
            s + QStringLiteral("_Median"),
            s + QStringLiteral("_Mean")};
}

void AddSplitIndex(SqlTableSchema& schema, const QString& name, const QString& column)
{
    schema.indexes.append(SqlIndex{SqlIndexName(schema.name, name), {SqlIndexColumn{column}}, false});
}

void SetSplitValue(ReportTable::RowWriter& writer, int column, const SplitValue& value)
{
    // An empty value sets nothing, which keeps "no value" apart from a stored 0.
    if (value)
        writer.set(column, int64_t(*value));
}

void SetSplitText(ReportTable::RowWriter& writer, int column, const QString& text)
{
    // The test is for a null string: an empty but non-null text is still written.
    if (!text.isNull())
        writer.set(column, text);
}

} // namespace

SplitAnalysisTable::SplitAnalysisTable(RaceModel& model, SessionDatabase& db, FeedInput& input)
    : model_(model), db_(db), input_(input)
{
}

SplitAnalysisTable::~SplitAnalysisTable() = default;

ReportTable* SplitAnalysisTable::Table() const
{
    return table_.get();
}

void SplitAnalysisTable::setCaption(const QString& caption)
{
    // Stored before the callback runs, so a listener that asks Caption() gets the new text.
    caption_ = caption;
    if (Services.captionChanged)
        Services.captionChanged(caption);
}

QString SplitAnalysisTable::referenceClass() const
{
    // An empty result means no class limit to the callers. It also arises with the option on when
    // the reference competitor has no class name.
    return Options.ExcludeOtherClasses ? model_.ReferenceCompetitor.ClassName : QString();
}

int SplitAnalysisTable::viewIndexOf(const QString& number) const
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    for (qsizetype n = 0; n < cars.size(); ++n)
        if (cars.at(n).Number == number)
            return int(n);
    return -1;
}

void SplitAnalysisTable::Refresh(SplitRefresh reason)
{
    showAllTurnedOn_ = false;
    refreshOnce(reason);
    // Nobody to show while only the selected cars are listed: every car is listed instead.
    if (table_ && countedRows_ == 0 && !Options.ShowAll) {
        // Set before the second run because carEnters() reads it. It stays on afterwards, and
        // since the run is not repeated again, a field without cars ends with an empty table. A
        // refill is enough, as the first run has just seen to the columns.
        Options.ShowAll = true;
        showAllTurnedOn_ = true;
        refreshOnce(SplitRefresh::Refill);
    }
}

// --- The table and its titles ------------------------------------------------------------------------

bool SplitAnalysisTable::makeTable(bool drop)
{
    if (drop && table_) {
        try {
            table_->drop();
        } catch (const SqlError&) {
            // A table of a closed connection is gone with it.
        }
        // Let go even when the drop failed, so that the code below builds a new schema instead of
        // reusing the old table.
        table_.reset();
    }
    // A table that is kept also keeps its sections_, column names and titles; changed track
    // sections show up only after a rebuild.
    if (table_) {
        table_->ensure();
        return true;
    }
    SqlTableSchema schema;
    schema.name = kSplitTableName;
    QSet<QString> taken;
    for (const auto& column : kSplitFixedColumns) {
        schema.columns.append({QString::fromLatin1(column[0]), QString::fromLatin1(column[1])});
        taken.insert(QString::fromLatin1(column[0]).toLower());
    }
    schema.columns.first().primaryKey = true;
    // The companion names of the whole track are reserved before a section name is accepted, in
    // lower case because SQL column names ignore case. On a track with three sections, one named
    // "sr2" therefore gets no column, even if it comes first.
    const QList<TSectionData>& track = model_.TrackModel.Sections;
    for (int n = 0; n < int(track.size()); ++n)
        for (const QString& companion : SplitCompanionColumns(n))
            taken.insert(companion.toLower());
    sections_.clear();
    sectionColumns_.clear();
    // A section whose name is empty or names another column gets none: the passes skip it.
    for (int n = 0; n < int(track.size()); ++n) {
        const QString& name = track.at(n).Name;
        if (name.isEmpty() || taken.contains(name.toLower())) {
            sectionColumns_.append(QString());
            continue;
        }
        taken.insert(name.toLower());
        // The size before the append is the column number of the section's time. With 11 fixed
        // columns and 11 per section, the first section starts at 11 and the second at 22. A
        // skipped section takes up no columns, but later ones keep their track number n in the
        // companion names.
        sections_.push_back(Section{n, name, int(schema.columns.size()), track.at(n).Kind});
        sectionColumns_.append(name);
        schema.columns.append({name, QStringLiteral("INTEGER")});
        const QStringList companions = SplitCompanionColumns(n);
        for (const QString& companion : companions)
            schema.columns.append({companion, QStringLiteral("INTEGER")});
    }
    AddSplitIndex(schema, QStringLiteral("Rank"), QStringLiteral("Rank"));
    AddSplitIndex(schema, QStringLiteral("LapTime"), QStringLiteral("LapTime"));
    QStringList onDemand{QStringLiteral("LapTime")};
    for (const Section& section : sections_) {
        AddSplitIndex(schema, section.name, section.name);
        onDemand << section.name;
    }
    auto table = std::make_unique<ReportTable>(db_.Session, std::move(schema), QStringLiteral("Rank"));
    // The shown order's index is made with the table; the others when the grid is first ordered
    // by them.
    table->setIndexesOnDemand(onDemand);
    try {
        table->ensure();
    } catch (const SqlError&) {
        return false;
    }
    // Taken over after ensure() succeeded, so Table() stays null when the creation fails.
    table_ = std::move(table);
    writeTitles();
    return true;
}

void SplitAnalysisTable::writeTitles()
{
    const bool percent = model_.DeltaPercentage;
    const QString delta = percent ? QStringLiteral("Delta %") : QStringLiteral("Delta");
    titles_ = QStringList{QString(),
                          QStringLiteral("Pos"),
                          QStringLiteral("Nr"),
                          QStringLiteral("Class"),
                          QStringLiteral("Driver"),
                          QStringLiteral("Theoretical"),
                          delta,
                          percent ? QStringLiteral("FL-OL %") : QStringLiteral("FL-OL")};
    // Both orders give three titles per section before the averages or lap details: the car number
    // takes the place of the rank title when sorting by individual sections. That is why the
    // column count below depends on AverageTimes alone. With averages the sections start at grid
    // columns 8, 15, 22 and so on.
    for (const Section& section : sections_) {
        if (Options.SortByIndividualSections)
            titles_ << QStringLiteral("Nr") << section.name << delta;
        else
            titles_ << section.name << delta << SplitRankTitle(section.name);
        if (Options.AverageTimes)
            titles_ << QStringLiteral("Top 5") << QStringLiteral("Top 10") << QStringLiteral("SD")
                    << QStringLiteral("Median");
        else
            titles_ << QStringLiteral("Lap") << QStringLiteral("Elapsed") << QStringLiteral("TOD");
    }
    titles_ << QStringLiteral("Rating") << QStringLiteral("Engine");
    sectionColumnCount_ = Options.AverageTimes ? 7 : 6;
}

void SplitAnalysisTable::applyDeltaPercent()
{
    // A refill keeps the old titles while the percentage setting may have changed. Whole titles
    // are compared, so a repeated call adds no second " %", and right after writeTitles() this
    // changes nothing.
    const bool percent = model_.DeltaPercentage;
    for (QString& title : titles_) {
        if (percent && (title == QLatin1String("Delta") || title == QLatin1String("FL-OL")))
            title += QStringLiteral(" %");
        else if (!percent && (title == QLatin1String("Delta %") || title == QLatin1String("FL-OL %")))
            title.chop(2);
    }
}

// --- The refresh ---------------------------------------------------------------------------------------

void SplitAnalysisTable::refreshOnce(SplitRefresh reason)
{
    // A count of zero or less stands for "not chosen" and is replaced by the model's value, which
    // then stays in the options.
    if (Options.AverageTimes && Options.AverageCount <= 0)
        Options.AverageCount = model_.LapsToAverage;
    const TSessionInfo& session = model_.ViewSession;
    setCaption(SplitAnalysisCaption(Options, true, session.SessionCode, session.ElapsedSeconds));
    // Reset ahead of the early returns, so a failed run does not leave the previous run's count
    // for Refresh() to judge by.
    countedRows_ = 0;
    try {
        // A failed creation returns false, while ensure() on a kept table may throw; both end in
        // the same caption.
        if (!makeTable(reason == SplitRefresh::Rebuild)) {
            setCaption(QStringLiteral("Error creating results table"));
            return;
        }
    } catch (const SqlError&) {
        setCaption(QStringLiteral("Error creating results table"));
        return;
    }
    applyDeltaPercent();

    // The class scope and the references.
    const QString scope = referenceClass();
    // Stays -1 when the class index is out of range or the view order has fewer than two entries;
    // P1 is read from place 1, not place 0.
    referenceIndex_ = -1;
    if (!scope.isEmpty()) {
        const ArrayOfLeaders& classes = ViewClassTable(model_);
        const int32_t classIndex = model_.ReferenceCompetitor.ClassIndex;
        if (classIndex >= 0 && classIndex < classes.size())
            referenceIndex_ = classes.at(classIndex).LeaderIndex;
    } else if (model_.ViewOrder().size() >= 2)
        referenceIndex_ = model_.ViewOrder().at(1).CompetitorIndex;
    compareCarIndex_ = Options.CompareCarNumber.isEmpty() ? -1 : viewIndexOf(Options.CompareCarNumber);

    std::vector<Row> rows;
    try {
        table_->empty();
        if (scope.isEmpty())
            table_->clearFilter();
        else
            table_->setFilter({ReportCondition{QStringLiteral("Class"), ReportCondition::Op::Equal, scope}});
        if (Options.UseDatabase)
            databaseRows(rows);
        else
            memoryRows(rows);
    } catch (const SqlError& error) {
        // The rows read so far are shown; the caption tells what failed.
        setCaption(QStringLiteral("Error reading the session database: ") + QString::fromUtf8(error.what()));
    }
    // Rows of equal values rank by car number and driver, whichever source listed them first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return std::tie(a.no, a.driver) < std::tie(b.no, b.driver); });
    // These two passes overwrite the lap time, rank and their gaps. In the other modes those
    // fields stay as the row source left them, and sectionPass() uses that rank for Vs. P1.
    if (Options.AverageTimes || Options.ShowByDrivers || Options.UseDatabase) {
        theoreticalPass(rows);
        rankPass(rows);
    }
    sectionPass(rows);
    try {
        writeRows(rows);
    } catch (const SqlError&) {
        setCaption(QStringLiteral("Error creating results table"));
        return;
    }
    // Rows outside the class scope may be in the table but are hidden by its filter, so they do
    // not count as shown.
    for (const Row& row : rows)
        if (scope.isEmpty() || row.cls == scope)
            ++countedRows_;
    setCaption(SplitAnalysisCaption(Options, false, session.SessionCode, session.ElapsedSeconds));
}

// --- Which cars enter ---------------------------------------------------------------------------------

bool SplitAnalysisTable::classItemUnchecked(const QString& className) const
{
    if (!Services.classItem)
        return false;
    const std::optional<bool> item = Services.classItem(className);
    // A class without a menu item, like an unset service, does not count as unchecked, so its cars
    // still enter.
    return item && !*item;
}

bool SplitAnalysisTable::carEnters(const TCompetitorInfo& car, bool laps) const
{
    if (car.Number.startsWith(QLatin1Char('P')) || car.Number.startsWith(QLatin1String("UN")))
        return false;
    // The lap test is left to the caller: NeedsRefill() passes false, so that a car not yet listed
    // for want of laps can still ask for a refill.
    if (laps && car.Laps <= 0)
        return false;
    if (!Options.ShowAll && !car.Selected)
        return false;
    // The menu's check marks matter only when the class table has more than one entry.
    if (ViewClassTable(model_).size() > 1 && classItemUnchecked(car.ClassName))
        return false;
    const QString scope = referenceClass();
    return scope.isEmpty() || car.ClassName == scope;
}

bool SplitAnalysisTable::NeedsRefill(const ModelChangeSet& changes) const
{
    if (changes.sessionChanges() != 0 ||
        (changes.allCarChanges() & (CarChangeLaps | CarChangeSections | CarChangeEntry)))
        return true;
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    for (const int32_t car : changes.changedCars()) {
        const CarChanges kinds = changes.carChanges(car);
        // An entry change asks for a refill whichever car it concerns, without a look at
        // carEnters(). Lap and section changes count just for cars that pass it, and the index is
        // checked against the list first.
        if (kinds & CarChangeEntry)
            return true;
        if ((kinds & (CarChangeLaps | CarChangeSections)) && car < cars.size() && carEnters(cars.at(car), false))
            return true;
    }
    return false;
}

// --- The passes ------------------------------------------------------------------------------------------

void SplitAnalysisTable::theoreticalPass(std::vector<Row>& rows) const
{
    // Per section of the track, in its order: the table's section (or none).
    std::vector<int> standard;
    for (const TSectionData& section : model_.TrackModel.Sections) {
        // A section belongs to the standard lap when its kind contains "S" and no "P". One without
        // a table column is kept as -1, which leaves every row without a theoretical lap rather
        // than with one that is too short.
        if (!section.Kind.contains(QLatin1Char('S')) || section.Kind.contains(QLatin1Char('P')))
            continue;
        const auto found = std::find_if(sections_.cbegin(), sections_.cend(),
                                        [&](const Section& s) { return s.name == section.Name; });
        standard.push_back(found == sections_.cend() ? -1 : int(found - sections_.cbegin()));
    }
    for (Row& row : rows) {
        // A lap of every standard section, each with a time; a section without one gives none.
        int64_t sum = 0;
        for (const int s : standard) {
            // The conditional yields a temporary copy, which the const reference keeps alive to
            // the end of the loop body.
            const SplitValue& value = s < 0 ? SplitValue() : row.sections[size_t(s)].value;
            // One missing section voids the sum: 31000, 28000 and 35500 give 94500, but with
            // kNoSplitTime in place of any of them the result is 0.
            if (!value || *value <= 0 || *value >= kNoSplitTime) {
                sum = 0;
                break;
            }
            sum += *value;
        }
        // Stored as 0 and not left empty, because rankPass() skips rows with an empty lap time but
        // places those with 0 at the end.
        row.lapTime = sum;
        if (sum < 1)
            row.deltaFL2OL = 0;
        else
            row.deltaFL2OL = row.fLapTime ? SplitValue(*row.fLapTime - sum) : SplitValue();
    }
}

void SplitAnalysisTable::rankPass(std::vector<Row>& rows) const
{
    // Differs from referenceClass() in that the reference car must also have a number; without one
    // the ranking spans the classes.
    const QString scope = Options.ExcludeOtherClasses && !model_.ReferenceCompetitor.Number.isEmpty()
                              ? model_.ReferenceCompetitor.ClassName
                              : QString();
    std::vector<Row*> ranked;
    for (Row& row : rows)
        if (row.lapTime && (scope.isEmpty() || row.cls == scope))
            ranked.push_back(&row);
    // Rows with a theoretical lap first, fastest first; those without after them.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Row* a, const Row* b) {
        const bool aHas = *a->lapTime > 0;
        const bool bHas = *b->lapTime > 0;
        if (aHas != bHas)
            return aHas;
        // Two rows without a lap compare as equal, so the stable sort leaves them in the car
        // number and driver order set by refreshOnce().
        return aHas && *a->lapTime < *b->lapTime;
    });
    const int64_t reference = !ranked.empty() && *ranked.front()->lapTime > 0 ? *ranked.front()->lapTime : 0;
    // Places run on without gaps or ties, so equal laps get different ranks by their earlier
    // order. Laps of 94500, 94800 and 0 give ranks 1, 2 and 3 with gaps 0, 300 and empty.
    for (size_t place = 0; place < ranked.size(); ++place) {
        Row& row = *ranked[place];
        row.rank = int64_t(place + 1);
        row.deltaLap = *row.lapTime > 0 ? SplitValue(*row.lapTime - reference) : SplitValue();
    }
}

void SplitAnalysisTable::sectionPass(std::vector<Row>& rows) const
{
    const QString scope = referenceClass();
    for (size_t s = 0; s < sections_.size(); ++s) {
        std::vector<Row*> timed;
        for (Row& row : rows) {
            const SplitValue& value = row.sections[s].value;
            // Empty and zero values get neither rank nor gap. A row with kNoSplitTime passes this
            // test and sorts behind the smaller times. The comparison below relies on the values
            // being present.
            if (value && *value > 0 && (scope.isEmpty() || row.cls == scope))
                timed.push_back(&row);
        }
        std::stable_sort(timed.begin(), timed.end(),
                         [s](const Row* a, const Row* b) { return *a->sections[s].value < *b->sections[s].value; });
        int64_t reference = 0;
        // Vs. P1 goes before Vs. Car #, and a compare car that is not in the view list falls back
        // to the fastest time. Rows are sorted by now, so when several drivers share the compared
        // number the search finds the fastest of them. If the chosen row has no time here, the
        // reference is 0 and the gap equals the section time.
        if (Options.VsP1) {
            const auto p1 =
                std::find_if(timed.cbegin(), timed.cend(), [](const Row* row) { return row->rank && *row->rank == 1; });
            reference = p1 != timed.cend() ? *(*p1)->sections[s].value : 0;
        } else if (Options.VsCar && !Options.CompareCarNumber.isEmpty() && compareCarIndex_ >= 0) {
            const auto car = std::find_if(timed.cbegin(), timed.cend(),
                                          [this](const Row* row) { return row->no == Options.CompareCarNumber; });
            reference = car != timed.cend() ? *(*car)->sections[s].value : 0;
        } else if (!timed.empty())
            reference = *timed.front()->sections[s].value;
        for (size_t place = 0; place < timed.size(); ++place) {
            SplitSectionValues& values = timed[place]->sections[s];
            values.sr = int64_t(place + 1);
            // Negative for rows faster than the reference: against a P1 time of 31200, a time of
            // 31000 gives -200.
            values.delta = *values.value - reference;
        }
    }
}

// --- Writing the rows ----------------------------------------------------------------------------------

void SplitAnalysisTable::writeRows(const std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    // Declared before the writer, so it is destroyed after it.
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    for (const Row& row : rows) {
        writer.start();
        // The numbers are places in kSplitFixedColumns; column 0, IDX, is not set here.
        SetSplitValue(writer, 1, row.rank);
        SetSplitText(writer, 2, row.no);
        SetSplitText(writer, 3, row.cls);
        SetSplitText(writer, 4, row.rating);
        SetSplitText(writer, 5, row.driver);
        SetSplitValue(writer, 6, row.lapTime);
        SetSplitValue(writer, 7, row.fLapTime);
        SetSplitValue(writer, 8, row.deltaLap);
        SetSplitValue(writer, 9, row.deltaFL2OL);
        SetSplitText(writer, 10, row.engine);
        for (size_t s = 0; s < sections_.size(); ++s) {
            const SplitSectionValues& values = row.sections[s];
            const int at = sections_[s].column;
            int offset = 0;
            // The order must match the section's own column followed by SplitCompanionColumns():
            // the first section fills columns 11 to 20, the second 22 to 31.
            for (const SplitValue* value : {&values.value, &values.delta, &values.sr, &values.lap, &values.elapsed,
                                            &values.tod, &values.t10, &values.t05, &values.sd, &values.median})
                SetSplitValue(writer, at + offset++, *value);
        }
        writer.post();
    }
}

QStringList SplitAnalysisTable::RowTexts() const
{
    QStringList texts;
    if (!table_)
        return texts;
    for (const auto& [rowId, values] : table_->readRows()) {
        QStringList parts;
        // Starts at 1, which leaves the first value of the row out of the text.
        for (qsizetype c = 1; c < values.size(); ++c)
            parts << (values.at(c).isNull() ? QStringLiteral("-") : values.at(c).toString());
        texts << parts.join(QLatin1Char('|'));
    }
    return texts;
}
