/*
 * Drives time card windows through menu items, title clicks and prompts, and checks what the grid
 * shows. Each test starts the program, feeds it a generated race, opens a card and compares its
 * cells with the live model, with rendered pixels or with counts from the session database.
 * Prompts takes the place of the dialogs: a test queues its answers before it triggers a command.
 * A custom query goes on running while events are processed, so AwaitQuery has to come before its
 * rows are looked at.
 */
#include <gtest/gtest.h>

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "reports/timecards/core/timecardtable.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/colours.h"
#include "support/manualtickclock.h"
#include "support/sessiondbsupport.h"
#include "timecardkit.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>

namespace {

// The prompts a card asks, and their answers in order: a text, kPrefilled for the text the prompt
// offers, or none (cancelled; also when the answers ran out). Messages are kept.
const QString kPrefilled = QStringLiteral("<prefilled>");

// Takes over the message and input dialogs for as long as it lives. The handlers capture this
// object, so it has to stay where it was built. scoped_ is declared last: the lists exist before
// the handlers are installed and are destroyed after them.
struct Prompts
{
    struct Asked
    {
        QString caption, prompt, value;
    };
    QList<Asked> asked;
    QStringList messages;
    std::deque<std::optional<QString>> answers;

    explicit Prompts(CardKit& kit) : scoped_(Handlers(kit)) { (void)kit; }

    void Answer(std::initializer_list<QString> texts)
    {
        // Appends to what is still queued, so an answer left over from one command goes to the
        // next prompt.
        for (const QString& text : texts)
            answers.emplace_back(text);
    }

private:
    DialogHandlers Handlers(CardKit& kit)
    {
        // Starts from the kit's own handlers, so dialogs other than the two replaced here still go
        // there.
        DialogHandlers handlers = kit.dialogs.Handlers();
        handlers.message = [this](const QString& text, MessageIcon) { messages.append(text); };
        handlers.inputQuery = [this](const QString& caption, const QString& prompt,
                                     const QString& value) -> std::optional<QString> {
            asked.append({caption, prompt, value});
            // An empty queue cancels the prompt, so an unexpected one does not block the test but
            // can be seen in asked.
            if (answers.empty())
                return std::nullopt;
            std::optional<QString> answer = answers.front();
            answers.pop_front();
            if (answer && *answer == kPrefilled)
                return value;
            return answer;
        };
        return handlers;
    }
    ScopedDialogHandlers scoped_;
};

int Field(const TfrmTimeCard& card, const char* field)
{
    // Gives -1 when the card has no such field; the helpers that paint and click need a field that
    // exists.
    return int(card.Model().Fields().indexOf(QString::fromLatin1(field)));
}

QVariant Value(const TfrmTimeCard& card, int row, const char* field)
{
    return card.Model().index(row, Field(card, field)).data(Qt::EditRole);
}

// The card's column values of a field as stored, top to bottom.
QVariantList Values(const TfrmTimeCard& card, const char* field)
{
    QVariantList values;
    for (int row = 0; row < card.Model().rowCount(); ++row)
        values << Value(card, row, field);
    return values;
}

// The cell of a row and field as painted: its image, and its rectangle in it.
struct PaintedCell
{
    QImage image;
    QRect rect;

    // The background, 2 pixels in from the left edge at half height (the text is centred or
    // right-aligned, so this is never text).
    QColor Background() const { return image.pixelColor(rect.left() + 2, rect.center().y()); }
    // Pixels of text drawn in `text` on the background: those between the two colours (text is
    // smoothed at its edges), at least a third of the way to the text colour.
    int TextPixels(const QColor& text) const
    {
        const QColor back = Background();
        const int channels[2][3] = {{back.red(), back.green(), back.blue()}, {text.red(), text.green(), text.blue()}};
        int widest = 0;
        for (int c = 1; c < 3; ++c)
            if (std::abs(channels[1][c] - channels[0][c]) > std::abs(channels[1][widest] - channels[0][widest]))
                widest = c;
        // The channel in which the two colours lie furthest apart measures the blend most finely.
        // From green (0, 255, 0) to dark red (139, 0, 0) this is the green channel with a span of
        // -255, and a pixel with green 128 has a share of about 0.5. The two colours must differ,
        // because the span is a divisor.
        const int span = channels[1][widest] - channels[0][widest];
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                const int got[3] = {p.red(), p.green(), p.blue()};
                const double share = double(got[widest] - channels[0][widest]) / span;
                // Below a third a pixel is too close to the background to count as text. The small
                // excess over 1 leaves room for rounding.
                bool between = share >= 0.33 && share <= 1.01;
                // The channels must lie on the straight line between the two colours, within 24
                // levels. At a share of 0.5 in the example above, red has to be near 69, so a
                // pixel of an unrelated colour is not counted.
                for (int c = 0; c < 3 && between; ++c)
                    between = std::abs(got[c] - (channels[0][c] + share * (channels[1][c] - channels[0][c]))) < 24;
                count += between ? 1 : 0;
            }
        return count;
    }
};

// Renders the grid's viewport into an image and returns it with the rectangle of the cell. The
// column is shown, widened and scrolled into view first, because a hidden or scrolled-off cell has
// no area in the image. visualRect is asked for after the scrolling and uses viewport coordinates,
// which are also those of the image.
PaintedCell Paint(TfrmTimeCard& card, int row, const char* field)
{
    DBGrid& grid = card.Grid();
    const int column = Field(card, field);
    grid.setColumnHidden(column, false);
    grid.setColumnWidth(column, 60);
    const QModelIndex index = card.Model().index(row, column);
    grid.scrollTo(index);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Magenta marks what the grid leaves unpainted, so such a
    // spot fails a colour check and does not pass by chance.
    image.fill(Qt::magenta);
    grid.viewport()->render(&image);
    return {image, grid.visualRect(index)};
}

// Clicks the middle of a column's title, away from the edges where a header starts to resize. The
// column is brought into view through its cell in row 0, so the card needs at least one row.
void ClickTitle(TfrmTimeCard& card, const char* field)
{
    DBGrid& grid = card.Grid();
    const int column = Field(card, field);
    grid.setColumnHidden(column, false);
    grid.scrollTo(card.Model().index(0, column));
    QHeaderView* header = grid.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QColor Colour(int32_t colour)
{
    return ColourToQColor(ResolveColour(uint32_t(colour)));
}

// The row of a car's lap on the card; -1 when none.
int RowOf(const TfrmTimeCard& card, const QString& car, int lap)
{
    // Searches in the present row order, so a row number found before a sort or a refresh may no
    // longer fit.
    for (int row = 0; row < card.Model().rowCount(); ++row)
        if (Value(card, row, "Car").toString() == car && Value(card, row, "Lap").toInt() == lap)
            return row;
    return -1;
}

TCompetitorInfo& Car(CardKit& kit, const QString& number)
{
    // The false asks for no new entry, and the result is used as an index, so the number must be
    // that of a car in the model. The reference points into the list and may not be kept once the
    // list grows.
    return kit.model.CompetitorList[FindCompetitor(kit.model, number, false)];
}

// Runs a statement on the card's own table.
void UpdateCard(TfrmTimeCard& card, const QString& set, int64_t rowId)
{
    // Writes past the card's model, so the caller has to show the form again to see the change.
    // The temp schema of SQLite belongs to one connection, which is why the statement runs on the
    // program's own session.
    SqlStatement update = TheSessionDatabase().Session.prepare(
        ("UPDATE temp." + QuoteSqlName(card.Card().Table()->name()) + " SET " + set + " WHERE rowid = ?").toUtf8());
    // The row id is bound, but the text in set goes into the SQL as it is, so string values must
    // bring their own quotes.
    update.bindInt64(1, rowId);
    update.execute();
}

// A card of the first two cars of the whole short race.
class TimeCardOfTwoCars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.started);
        // The race is fed before the card is opened, so the card starts out with the laps of the
        // whole race.
        kit.Feed(CardRace().feed, 200);
        card = kit.Show(a + "," + b);
        ASSERT_NE(card, nullptr);
        card->resize(900, 500);
    }

    CardKit kit;
    const QString a = CardRace().cars.at(0);
    const QString b = CardRace().cars.at(1);
    TfrmTimeCard* card = nullptr;
};

} // namespace

TEST_F(TimeCardOfTwoCars, CellsFollowTheColouringRules)
{
    AppSettings& settings = kit.main->Settings();
    // These colours differ clearly from one another, so that the background of a cell tells which
    // rule painted it.
    settings.Colours.Shaded = int32_t(RgbColour(200, 200, 230));
    settings.Colours.TeamCar = int32_t(RgbColour(255, 165, 0));
    kit.model.TeamCars = a + "," + b;
    const uint32_t classBlue = RgbColour(20, 40, 200);
    ASSERT_TRUE(SetClassColour(kit.model, Car(kit, a).ClassName, int32_t(classBlue)));

    TfrmTimeCard* two = card;
    two->FormShow(TimeCardShowReason::Show);
    // Rows 0 to 3 get a flag letter and row 4 the status "P"; row 5 is left as it is for
    // comparison.
    ASSERT_GE(two->Model().rowCount(), 6);

    // One-letter texts on the card's own table.
    const char* flags[] = {"Y", "R", "K", "G"};
    for (int row = 0; row < 4; ++row)
        UpdateCard(*two, QStringLiteral("Flag = '%1'").arg(QLatin1String(flags[row])), two->Model().RowId(row));
    UpdateCard(*two, QStringLiteral("Status = 'P'"), two->Model().RowId(4));
    // The table was changed behind the model, so the form is shown again. The assertion in the
    // loop below stops the test if a flag letter did not arrive in the grid.
    two->FormShow(TimeCardShowReason::Show);
    const struct
    {
        const char* flag;
        QColor background;
    } flagCases[] = {
        {"Y", QColor(255, 255, 0)}, {"R", QColor(255, 0, 0)}, {"K", QColor(0, 0, 0)}, {"G", QColor(0, 255, 0)}};
    for (int row = 0; row < 4; ++row) {
        ASSERT_EQ(Value(*two, row, "Flag").toString(), flagCases[row].flag);
        EXPECT_EQ(Paint(*two, row, "Flag").Background(), flagCases[row].background) << flagCases[row].flag;
    }
    EXPECT_GT(Paint(*two, 2, "Flag").TextPixels(Qt::white), 0); // "K": white text on black
    EXPECT_GT(Paint(*two, 4, "Status").TextPixels(QColor(139, 0, 0)), 0);
    // Another letter is drawn in the text colour made legible on its background.
    const PaintedCell plain = Paint(*two, 5, "Status");
    // Row 5 was not given a "P", so no dark red text may appear. The colour expected next is
    // worked out from the background that was really painted.
    EXPECT_EQ(plain.TextPixels(QColor(139, 0, 0)), 0);
    EXPECT_GT(plain.TextPixels(ColourToQColor(ContrastColour(QColorToColour(plain.Background()), ColourBlack))), 0);

    // The fastest lap is lime.
    const int fastRow = RowOf(*two, a, Car(kit, a).FastLap);
    ASSERT_GE(fastRow, 0);
    EXPECT_EQ(Paint(*two, fastRow, "LapTime").Background(), QColor(0, 255, 0));

    // A team car on a card of two cars, not on a card of one.
    const int otherLap = Car(kit, a).FastLap == 2 ? 3 : 2;
    const int teamRow = RowOf(*two, a, otherLap);
    ASSERT_GE(teamRow, 0);
    EXPECT_EQ(Paint(*two, teamRow, "Lap").Background(), Colour(settings.Colours.TeamCar));
    // The same lap of the same car with the team setting unchanged, so a different colour comes
    // from the number of cars on the card.
    TfrmTimeCard* one = kit.Show(a);
    ASSERT_NE(one, nullptr);
    one->resize(900, 500);
    const int oneRow = RowOf(*one, a, otherLap);
    ASSERT_GE(oneRow, 0);
    const QColor band = Paint(*one, oneRow, "Lap").Background();
    EXPECT_NE(band, Colour(settings.Colours.TeamCar));
    // Bands count from row 0: even rows have the application colour and odd rows the shaded one,
    // so row 3 is shaded.
    EXPECT_EQ(band, Colour(oneRow % 2 == 0 ? settings.Colours.Application : settings.Colours.Shaded));

    // Bands by record number, and the class colour in "PIC".
    for (int row = 0; row < 4; ++row) {
        // The row of the fastest lap is left out, so that its own colour rule does not mix with
        // the bands.
        if (row == RowOf(*one, a, Car(kit, a).FastLap))
            continue;
        EXPECT_EQ(Paint(*one, row, "Lap").Background(),
                  Colour(row % 2 == 0 ? settings.Colours.Application : settings.Colours.Shaded))
            << row;
        EXPECT_EQ(Paint(*one, row, "PIC").Background(), ColourToQColor(classBlue)) << row;
    }
}

namespace {

// Waits until the card's query has run and its rows (or its message) are shown.
void AwaitQuery(TfrmTimeCard& card)
{
    // The query finishes through the event loop, so events are processed until it is no longer
    // running. A failed assertion here leaves this helper, not the test that called it.
    ASSERT_TRUE(ProcessEventsUntil([&card] { return !card.QueryRunning(); }));
}

} // namespace

TEST_F(TimeCardOfTwoCars, TitleClicksSortTheTableAndAQueryAlike)
{
    Prompts prompts(kit);

    const auto lapTimesAscending = [&] {
        QList<double> times;
        for (const QVariant& v : Values(*card, "LapTime"))
            if (!v.isNull())
                times << v.toDouble();
        return std::is_sorted(times.begin(), times.end());
    };
    const auto lapTimesDescending = [&] {
        QList<double> times;
        for (const QVariant& v : Values(*card, "LapTime"))
            if (!v.isNull())
                times << v.toDouble();
        // Reading the list backwards turns a descending order into an ascending one. An empty list
        // would count as sorted, hence the second condition.
        return std::is_sorted(times.rbegin(), times.rend()) && !times.isEmpty();
    };
    // By lap, and within a lap by lap time, slowest first.
    const auto byLapThenSlowest = [&] {
        // Compares neighbouring rows: the lap number must not fall, and within one lap the time
        // must not rise. Equal times pass.
        for (int row = 1; row < card->Model().rowCount(); ++row) {
            const int lap0 = Value(*card, row - 1, "Lap").toInt();
            const int lap1 = Value(*card, row, "Lap").toInt();
            if (lap0 > lap1)
                return false;
            if (lap0 == lap1 && Value(*card, row - 1, "LapTime").toDouble() < Value(*card, row, "LapTime").toDouble())
                return false;
        }
        return true;
    };
    // The same clicks are made first on the card's own table and then on the rows of a query, so
    // that both are held to the same order.
    for (const bool query : {false, true}) {
        if (query) {
            // Accepting the offered text unchanged is enough to switch the card from its table to
            // a query.
            prompts.Answer({kPrefilled});
            card->Item("mnuCustomQuery")->trigger();
            AwaitQuery(*card);
            ASSERT_TRUE(card->FilterShown());
        }
        const int rows = card->Model().rowCount();
        ASSERT_GT(rows, 4);
        ClickTitle(*card, "LapTime");
        EXPECT_EQ(card->SortOrder().First, "LapTime") << query;
        EXPECT_TRUE(lapTimesAscending()) << query;
        ClickTitle(*card, "LapTime");
        EXPECT_EQ(card->SortOrder().First, "LapTime DESC") << query;
        EXPECT_TRUE(lapTimesDescending()) << query;
        ClickTitle(*card, "Lap");
        EXPECT_EQ(card->SortOrder().First, "Lap") << query;
        // A click on another title moves the former order to second place, direction included, so
        // "LapTime DESC" now decides between rows of the same lap.
        EXPECT_EQ(card->SortOrder().Previous, "LapTime DESC") << query;
        EXPECT_TRUE(byLapThenSlowest()) << query;
        EXPECT_EQ(card->Model().rowCount(), rows) << query;
    }
    // A rebuild makes the table anew, in its first order.
    prompts.Answer({QString()});
    // The empty answer turns the query off, so the steps below work on the card's own table again.
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    ASSERT_FALSE(card->FilterShown());
    // Toggling this item rebuilds the table. The order made by the clicks is gone, and
    // "ElapsedTime" becomes the previous order at the next click.
    card->Item("mnuExcludeTowLaps")->trigger();
    EXPECT_EQ(card->SortOrder().First, "ElapsedTime");
    ClickTitle(*card, "LapTime");
    EXPECT_EQ(card->SortOrder().Previous, "ElapsedTime");
    EXPECT_TRUE(lapTimesAscending());
    // A right click on a title sorts nothing.
    const ReportSortOrder before = card->SortOrder();
    QHeaderView* header = card->Grid().horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(Field(*card, "Car")) + 3, header->height() / 2));
    EXPECT_EQ(card->SortOrder(), before);
}

TEST_F(TimeCardOfTwoCars, FiltersShowTheirRowsAndRefuseWhatWouldWrite)
{
    Prompts prompts(kit);
    const QString table = card->Card().Table()->name();
    const int allRows = card->Model().rowCount();
    ASSERT_EQ(allRows, kit.Laps(a) + kit.Laps(b));
    EXPECT_FALSE(card->Item("mnuP2PLaps")->isEnabled());
    EXPECT_FALSE(card->Item("mnuNonP2PLaps")->isEnabled());

    for (const char* junk : {"x", "0", "-1"}) {
        prompts.Answer({QString::fromLatin1(junk)});
        card->Item("mnuTopLapsFilter")->trigger();
        AwaitQuery(*card);
        // The number prompt is still the last one asked, so a refused count does not go on to the
        // query prompt.
        EXPECT_EQ(prompts.asked.last().caption, "Top Laps Filter");
        EXPECT_EQ(prompts.asked.last().prompt, "Enter Number of Fast Laps to Include");
        EXPECT_EQ(prompts.messages.last(), QStringLiteral("Invalid Number of Laps %1. Please try again.").arg(junk));
        EXPECT_FALSE(card->FilterShown());
        EXPECT_EQ(card->Model().rowCount(), allRows);
    }

    // Top Laps 3: each car's three fastest laps.
    QMap<QString, QList<double>> fastest;
    // Noted before the filter is set, because the expected laps are drawn from the unfiltered
    // rows.
    for (int row = 0; row < allRows; ++row)
        fastest[Value(*card, row, "Car").toString()] << Value(*card, row, "LapTime").toDouble();
    prompts.Answer({"3", kPrefilled});
    // Two prompts follow: the first takes "3", and the second offers the query built from it,
    // which is accepted as it stands.
    card->Item("mnuTopLapsFilter")->trigger();
    AwaitQuery(*card);
    EXPECT_EQ(prompts.asked.last().caption, "Custom Query (" + table + ")");
    EXPECT_EQ(prompts.asked.last().prompt, "Enter Query String, clear to disable Custom Query");
    EXPECT_TRUE(prompts.asked.last().value.startsWith("SELECT * FROM " + table + " T1 WHERE Lap IN"));
    ASSERT_TRUE(card->FilterShown());
    EXPECT_TRUE(card->Item("mnuCustomQuery")->isChecked());
    QMap<QString, QList<double>> kept;
    for (int row = 0; row < card->Model().rowCount(); ++row)
        kept[Value(*card, row, "Car").toString()] << Value(*card, row, "LapTime").toDouble();
    ASSERT_EQ(kept.keys(), fastest.keys());
    for (auto it = fastest.begin(); it != fastest.end(); ++it) {
        std::sort(it->begin(), it->end());
        QList<double> mine = kept[it.key()];
        std::sort(mine.begin(), mine.end());
        // After the sort, mid(0, 3) takes the three smallest times, or fewer when a car has fewer
        // laps.
        EXPECT_EQ(mine, it->mid(0, 3)) << it.key().toStdString();
    }
    const int topRows = card->Model().rowCount();
    // Refresh runs the query again and leaves the filter on.
    card->Item("mnuRefresh")->trigger();
    AwaitQuery(*card);
    EXPECT_EQ(card->Model().rowCount(), topRows);
    EXPECT_TRUE(card->FilterShown());

    // A query of the session log runs on the session database.
    const QString log = TheSessionDatabase().SessionLogTable->tableName();
    const auto logRows = [&] {
        SqlStatement count = TheSessionDatabase().Session.prepare(("SELECT COUNT(*) FROM " + log).toUtf8());
        // -1 tells a count that returned no row apart from an empty log.
        return count.step() ? count.int64(0) : -1;
    };
    const int64_t logged = logRows();
    ASSERT_GT(logged, 0);
    prompts.Answer({"SELECT * FROM " + log});
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    // The rows of this query are what the card must go on showing through the refused statements
    // below, which is why their checks compare with logged and not with allRows.
    EXPECT_EQ(card->Model().rowCount(), logged);
    EXPECT_TRUE(card->Item("mnuCustomQuery")->isChecked());

    // What would write, or fails, changes nothing.
    const QStringList refused{"DELETE FROM " + log,   "SELECT 1; DELETE FROM " + log,
                              "DROP TABLE " + log,    "SELECT fts3_tokenizer('evil', X'4141414141414141')",
                              "PRAGMA query_only=ON", "SELECT * FROM NoSuchTable"};
    // Each statement must bring exactly one message and leave the log, the shown rows and the
    // checked menu item as they were.
    for (const QString& sql : refused) {
        const int messages = int(prompts.messages.size());
        prompts.Answer({sql});
        card->Item("mnuCustomQuery")->trigger();
        AwaitQuery(*card);
        ASSERT_EQ(prompts.messages.size(), messages + 1) << sql.toStdString();
        EXPECT_EQ(logRows(), logged) << sql.toStdString();
        EXPECT_EQ(card->Model().rowCount(), logged) << sql.toStdString();
        EXPECT_TRUE(card->FilterShown());
        EXPECT_TRUE(card->Item("mnuCustomQuery")->isChecked());
    }
    EXPECT_TRUE(prompts.messages.last().contains("NoSuchTable"));
    EXPECT_TRUE(prompts.messages.at(prompts.messages.size() - 3).contains("fts3_tokenizer"));
    // The program still writes its rows: the refused pragma reached nothing of it.
    EXPECT_EQ(QueryRowTexts(TheSessionDatabase().Session, "PRAGMA query_only"), QStringList{"0"});

    // Values that would take all memory fail naming the bound.
    for (const QString& sql : {"SELECT zeroblob(100000000) FROM " + log,
                               QStringLiteral("SELECT length(replace(hex(zeroblob(400000000)),'0','00'))")}) {
        // The first query asks for values of 100,000,000 bytes against a bound of 16 MB. The
        // second would turn 400,000,000 zero bytes into 800,000,000 hex digits and double these by
        // the replacement.
        const int messages = int(prompts.messages.size());
        prompts.Answer({sql});
        card->Item("mnuCustomQuery")->trigger();
        AwaitQuery(*card);
        ASSERT_EQ(prompts.messages.size(), messages + 1) << sql.toStdString();
        EXPECT_TRUE(prompts.messages.last().startsWith(
            QLatin1String("A value of the query is larger than 16 MB, the most a value may take here")))
            << prompts.messages.last().toStdString();
        EXPECT_EQ(card->Model().rowCount(), logged);
    }

    // A query that would run for ever: "Close" (Esc) stops it, and the card stays with its rows.
    prompts.Answer({"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) AS N FROM n"});
    card->Item("mnuCustomQuery")->trigger();
    // The recursion has no end condition, so the query cannot have finished by itself. The trigger
    // has returned all the same, which leaves the window free to take the next command.
    ASSERT_TRUE(card->QueryRunning());
    card->Item("mnuClose")->trigger(); // "Close" (Esc)
    AwaitQuery(*card);
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Query cancelled."));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->Model().rowCount(), logged);
    // The prompt offers the last text typed.
    prompts.Answer({QString()});
    // The empty answer clears the filter. The text offered is that of the cancelled query, so a
    // typed text is kept even when its query showed no rows.
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    EXPECT_TRUE(prompts.asked.last().value.startsWith("WITH RECURSIVE"));

    // Cleared: the card's own table again.
    EXPECT_FALSE(card->FilterShown());
    EXPECT_FALSE(card->Item("mnuCustomQuery")->isChecked());
    EXPECT_EQ(card->Model().rowCount(), allRows);
    // A cancelled prompt changes nothing.
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    EXPECT_FALSE(card->Item("mnuCustomQuery")->isChecked());

    // Green and non-green laps.
    prompts.Answer({kPrefilled});
    card->Item("mnuGreenLaps")->trigger();
    AwaitQuery(*card);
    EXPECT_EQ(prompts.asked.last().value, "SELECT * FROM " + table + " T1 WHERE Flag='G'");
    const int green = card->Model().rowCount();
    EXPECT_GT(green, 0);
    for (const QVariant& flag : Values(*card, "Flag"))
        EXPECT_EQ(flag.toString(), "G");
    prompts.Answer({kPrefilled});
    card->Item("mnuNonGreenLaps")->trigger();
    AwaitQuery(*card);
    for (const QVariant& flag : Values(*card, "Flag"))
        EXPECT_NE(flag.toString(), "G");
    // The two filters need not cover the card between them: a row that neither returns is allowed,
    // but together they may not show more rows than the card has.
    EXPECT_LE(card->Model().rowCount() + green, allRows);
}

TEST(TimeCardPaint, FilteredModelHoldsWhileTheFilterChangesAndTheRaceArrives)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    // The second half of the race is held back, to arrive while filters are on.
    kit.Feed(CardRace().first, 200);
    TfrmTimeCard* card = kit.Show(CardRace().cars.at(0) + "," + CardRace().cars.at(1));
    ASSERT_NE(card, nullptr);
    card->SetLiveUpdate(true);
    // Listens to the model's signals and ends the program at the first one that does not fit the
    // rows, so the steps below test the model even where they expect nothing else. It is built
    // after the kit and is therefore destroyed before it.
    QAbstractItemModelTester tester(&card->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Prompts prompts(kit);
    const QString log = TheSessionDatabase().SessionLogTable->tableName();
    prompts.Answer({"SELECT * FROM " + log + " ORDER BY ElapsedTime"});
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    ASSERT_TRUE(card->FilterShown());
    const int before = card->Model().rowCount();
    // The live update runs the query again as laps arrive.
    kit.Feed(CardRace().second.substr(0, CardRace().second.size() / 2), 40);
    AwaitQuery(*card);
    // No command was triggered after the count was taken, so the new rows come from the live
    // update.
    EXPECT_GT(card->Model().rowCount(), before);
    // Sorts by a column of the session log while the query is still shown; the steps after it
    // return to the card's own table.
    ClickTitle(*card, "Laps");
    prompts.Answer({QString()});
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    EXPECT_FALSE(card->FilterShown());
    prompts.Answer({kPrefilled});
    card->Item("mnuGreenLaps")->trigger();
    AwaitQuery(*card);
    EXPECT_TRUE(card->FilterShown());
    // The rest of the second half, cut at the same position as above, arrives while the green
    // filter is on.
    kit.Feed(CardRace().second.substr(CardRace().second.size() / 2), 40);
    AwaitQuery(*card);
    prompts.Answer({kPrefilled});
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    card->Item("mnuRefresh")->trigger();
    AwaitQuery(*card);
    prompts.Answer({QString()});
    card->Item("mnuCustomQuery")->trigger();
    AwaitQuery(*card);
    card->Item("mnuRefresh")->trigger();
    AwaitQuery(*card);
    // After the changes of filter and the laps that came in meanwhile, the card's own table must
    // hold as many laps as the model has for the two cars.
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(CardRace().cars.at(0)) + kit.Laps(CardRace().cars.at(1)));
}

namespace {

const TimeCardRaceFeed& HourRace()
{
    // 1.1 hours are 3960 seconds, so a comparison at one hour falls inside the race. The feed is
    // generated at the first call and then reused.
    static const TimeCardRaceFeed race(1.1);
    return race;
}

// The laps of car `number` in seconds of elapsed time.
QList<double> LapEnds(CardKit& kit, const QString& number)
{
    QList<double> ends;
    // The lower bound of 1 avoids a division by zero. With a divisor of 1, an elapsed time of
    // 3,600,000 gives 3600 seconds.
    const int divisor = std::max(1, kit.model.CurrentSession.TimeDivisor);
    for (const TLapTimes& lap : Car(kit, number).LapTimes)
        if (lap.Lap > 0)
            ends << double(lap.ElapsedTime) / 1000.0 / divisor;
    return ends;
}

// The end of the car's first lap ending at or after `seconds`; the last lap's end when that is the
// last lap or there is none.
double ChosenEnd(const QList<double>& ends, double seconds)
{
    // The loop stops short of the last lap, so a time beyond the other laps falls through to the
    // last one. With ends at 40, 80 and 120, 50 gives 80 and 500 gives 120. The list must not be
    // empty.
    for (qsizetype i = 0; i + 1 < ends.size(); ++i)
        if (ends[i] >= seconds)
            return ends[i];
    return ends.last();
}

} // namespace

TEST(TimeCardPaint, CompareTwoLapsShowsBothCarsBetweenTheirChosenLaps)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(HourRace().feed, 400);
    const QString a = HourRace().cars.at(0);
    const QString b = HourRace().cars.at(2);
    TfrmTimeCard* card = kit.Show(a);
    ASSERT_NE(card, nullptr);
    Prompts prompts(kit);
    const QList<double> endsA = LapEnds(kit, a);
    const QList<double> endsB = LapEnds(kit, b);
    // Makes sure that this car still has laps after one hour; otherwise the cases at 3600 would
    // fall back to its last lap, just like the case at 36000.
    ASSERT_GT(endsA.last(), 3700.0);
    // Counts the laps of both cars from the earlier chosen end to the later one, both included.
    // With chosen ends of 3605 and 3630 these are the laps that end within those 25 seconds, so
    // the two chosen laps are among them.
    const auto expectedRows = [&](double seconds) {
        const double x = ChosenEnd(endsA, seconds);
        const double y = ChosenEnd(endsB, seconds);
        int rows = 0;
        for (const QList<double>* ends : {&endsA, &endsB})
            for (double end : *ends)
                rows += end >= std::min(x, y) && end <= std::max(x, y) ? 1 : 0;
        return rows;
    };
    // The row count could be right with the wrong rows, so the times shown are checked against the
    // same span. min and max are needed because either car's chosen lap may end first.
    const auto shownWithin = [&](double seconds) {
        const double x = ChosenEnd(endsA, seconds);
        const double y = ChosenEnd(endsB, seconds);
        for (const QVariant& end : Values(*card, "ElapsedTime"))
            if (end.toDouble() < std::min(x, y) || end.toDouble() > std::max(x, y))
                return false;
        return true;
    };

    const struct
    {
        // One answer for each prompt the case expects: what the first answer leaves out is asked
        // for next.
        QList<QString> answers;
        double seconds;
    } cases[] = {
        {{a + "," + b + ",1:00:00"}, 3600},
        {{a, b, "1h"}, 3600},                 // car 2 and the time asked apart
        {{a + "," + b, "1:00:00"}, 3600},     // the time asked apart
        {{a + "," + b + ",10:00:00"}, 36000}, // beyond both cars' last laps: their last laps
    };
    for (const auto& c : cases) {
        for (const QString& answer : c.answers)
            prompts.answers.emplace_back(answer);
        card->Item("mnuCompare2Laps")->trigger();
        // An answer left over would mean that the card asked fewer questions than the case
        // expects.
        EXPECT_TRUE(prompts.answers.empty());
        EXPECT_EQ(card->Cars(), (QStringList{a, b})) << c.answers.join('|').toStdString();
        EXPECT_EQ(card->Model().rowCount(), expectedRows(c.seconds)) << c.answers.join('|').toStdString();
        EXPECT_GT(card->Model().rowCount(), 0);
        EXPECT_TRUE(shownWithin(c.seconds)) << c.answers.join('|').toStdString();
        EXPECT_EQ(prompts.asked.first().caption, "Compare 2 Cars");
        EXPECT_EQ(prompts.asked.first().prompt, "Car 1[,Car 2[,ElapsedTime]]:");
        // Emptied so that first() finds the opening prompt of the next case.
        prompts.asked.clear();
        prompts.answers.clear();
    }
    EXPECT_EQ(card->Model().rowCount(), expectedRows(36000));

    // The prompt offers the card's two cars; an unknown car or one without laps changes nothing.
    const qsizetype competitors = kit.model.CompetitorList.size();
    const int shown = card->Model().rowCount();
    prompts.Answer({a + ",999"});
    card->Item("mnuCompare2Laps")->trigger();
    EXPECT_EQ(prompts.asked.last().value, a + "," + b + ",");
    EXPECT_EQ(prompts.messages.last(), "Could not find Car 999");
    // Looking up an unknown number must not add it to the model's list.
    EXPECT_EQ(kit.model.CompetitorList.size(), competitors);
    EXPECT_EQ(card->Model().rowCount(), shown);
    prompts.Answer({"998," + b});
    card->Item("mnuCompare2Laps")->trigger();
    EXPECT_EQ(prompts.messages.last(), "Could not find Car 998");
    // With true the car is added to the model. It is then known but has no laps, which brings
    // another message than an unknown number.
    FindCompetitor(kit.model, QStringLiteral("555"), true);
    prompts.Answer({a + ",555"});
    card->Item("mnuCompare2Laps")->trigger();
    EXPECT_EQ(prompts.messages.last(), "Car 555 has no lap data.");
    EXPECT_EQ(card->Model().rowCount(), shown);

    // A time that cannot be read: both cars' laps, unfiltered.
    prompts.Answer({a + "," + b + ",abc"});
    card->Item("mnuCompare2Laps")->trigger();
    EXPECT_EQ(prompts.messages.last(), "Could not calculate ElapsedTime:abc");
    // The cars are accepted although the time is not, so the card goes from the compared span to
    // all laps of both.
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(a) + kit.Laps(b));

    // Any refresh of the cars lifts the comparison.
    prompts.Answer({a + "," + b + ",1:00:00"});
    card->Item("mnuCompare2Laps")->trigger();
    EXPECT_EQ(card->Model().rowCount(), expectedRows(3600));
    card->Item("mnuRefresh")->trigger();
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(a) + kit.Laps(b));

    // The main window's command on a closed card: a card for "X" is opened and compares.
    card->close();
    prompts.Answer({a + "," + b + ",1:00:00"});
    kit.main->Item("mnuCompare2Laps")->trigger();
    // The card is looked up anew, because the one used so far was closed and the command opened
    // another, expected as the last of its group.
    const TfrmTimeCard* last = kit.Cards().last();
    EXPECT_EQ(prompts.asked.last().prompt, "Car 1[,Car 2[,ElapsedTime]]:");
    EXPECT_EQ(last->Cars(), (QStringList{a, b}));
    EXPECT_EQ(last->Model().rowCount(), expectedRows(3600));
    EXPECT_FALSE(last->LiveUpdate());
}
