/*
 * Drives the Track Editor tab of the settings dialog against the race model. Start brings the
 * program up and feeds it a three-section track, and Open then shows the tab through the main
 * window's command hook. Edits made in the controls are checked in the model, while changes to the
 * model are checked in the grid after a fill or a feed signal. Prompts are answered from scripted
 * lists, so the queued texts must stand in the order in which they are asked for.
 */
#include <gtest/gtest.h>

#include "app/maincommands.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "feed/decodersettings.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/numberformat.h"
#include "support/feedtext.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace {

// Feed texts are written with "|" for the field separator.
QString EditorFeed(const QString& withBars)
{
    return QString::fromLatin1(FeedMessage(withBars.toStdString()));
}

// Section lengths are in inches: S1 with 63360 is one mile and S2 with 95040 is one and a half,
// which together make the 2.5 miles of the track. PIT has timelines of its own and lies outside
// that loop.
const QString EditorTrack = EditorFeed(
    QStringLiteral("$T|0|0|R24|Speedway|Grand Venue|2.5|3|S1|63360|SF|A|S2|95040|A|SF|PIT|15840|PI|PO"));

// A track message of 40 sections (hexadecimal 28) on a 2.5-mile track: over 700 characters.
QString LongTrackMessage()
{
    QString text = QStringLiteral("$T|0|0|R24|Long Track|Venue|2.5|28");
    // Each section starts at the timeline where the one before it ended: S01 runs from SF to L01,
    // S02 from L01 to L02, and S40 from L39 back to SF. Forty times 3960 inches is 158400, again
    // 2.5 miles.
    for (int i = 1; i <= 40; ++i) {
        const QString from = i == 1 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(i - 1, 2, 10, QLatin1Char('0'));
        const QString to = i == 40 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("|S%1|3960|%2|%3").arg(i, 2, 10, QLatin1Char('0')).arg(from, to);
    }
    return EditorFeed(text);
}

// The started program with the settings dialog, a track decoded from the feed, and the dialog
// shown on the Track Editor tab.
struct EditorProgram
{
    // Stands before kit so that it is destroyed after it, which clears the factories once the
    // program is gone.
    struct FactoryReset
    {
        ~FactoryReset() { WindowSet::ClearFactories(); }
    } factories;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};

    // Leaves before the feed line when the start fails, as the line needs a running main window.
    // The line is decoded into the model like a received one.
    bool Start()
    {
        if (!kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }))
            return false;
        kit.main->Loop().InjectFeedLine(EditorTrack);
        return true;
    }
    RaceModel& Model() { return kit.model; }
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    TrackEditorPage& Page() { return *Dialog().TrackEditor(); }
    template <typename T = QWidget> T* Control(const char* name)
    {
        return Dialog().findChild<T*>(QString::fromLatin1(name));
    }
    // Needs a successful Start, since the hook is reached through the main window. Pending events
    // are run so that the page can be read at once.
    void Open()
    {
        FindMainCommands(*kit.main)->hooks.showTrackEditor();
        QCoreApplication::processEvents();
    }
    QStringList Column(const char* grid, int column)
    {
        QStringList texts;
        auto* table = Control<QTableWidget>(grid);
        // A cell without an item gives an empty text, so an index in the result is also the row in
        // the grid.
        for (int r = 0; r < table->rowCount(); ++r)
            texts << (table->item(r, column) ? table->item(r, column)->text() : QString());
        return texts;
    }
    // A negative result means that the model has no section of this name.
    int Section(const char* name) { return FindSection(Model(), QString::fromLatin1(name)); }
};

} // namespace

TEST(TrackEditor, TrackEditorOpensOnItsTabFilledFromTheModel)
{
    EditorProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    EXPECT_TRUE(program.Dialog().isVisible());
    EXPECT_EQ(program.Dialog().Pages()->currentWidget(), program.Dialog().Tab(QStringLiteral("tabTrackEditor")));
    EXPECT_EQ(program.Column("sgdSections", SectionName), QStringList({"S1", "S2", "PIT"}));
    EXPECT_EQ(program.Column("sgdSections", SectionLength).at(0), "63360");
    EXPECT_EQ(program.Control<QLineEdit>("edtTrackName")->text(), "Speedway");
    EXPECT_FALSE(program.Control<QCheckBox>("ckIgnoreT")->isVisible());

    // A name and venue longer than their boxes show from their first word.
    program.Model().TrackModel.TrackName = QStringLiteral("Circuit of the Americas Grand Prix Full Course Layout");
    program.Model().TrackModel.Venue = QStringLiteral("Austin Texas United States of America North");
    program.Page().Fill(true);
    for (const char* box : {"edtTrackName", "edtTrackVenue"}) {
        auto* edit = program.Control<QLineEdit>(box);
        // Makes sure that the text really is wider than its box; with a text that fits, the cursor
        // position would say nothing about what is visible.
        ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width()) << box;
        EXPECT_EQ(edit->cursorPosition(), 0) << box;
    }

    // A metric session shows km and the grids in metres.
    program.Model().CurrentSession.Metric = true;
    program.Page().Fill(true);
    EXPECT_EQ(program.Page().Unit(), TrackUnit::Metres);
    const QList<QLabel*> labels = program.Dialog().findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](const QLabel* label) { return label->text() == "Track Length (km)"; }));
    EXPECT_EQ(program.Column("sgdSections", SectionLength).at(0), QStringLiteral("1609") +
                                                                     ProgramNumberFormat().decimalSeparator +
                                                                     QStringLiteral("3440"));

    // A new track definition from the feed refills the sections while the dialog shows.
    program.Model().TrackModel.Sections.removeLast();
    emit program.kit.main->Loop().trackDefinitionUpdated(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(program.Column("sgdSections", SectionName), QStringList({"S1", "S2"}));
}

// Uses a message of more than 700 characters to show that neither the input dialog nor the decoder
// cuts it. Finding S40, the last section, proves that the end of the text arrived.
TEST(TrackEditor, CustomTrackMessageIsAppliedWholeAndClearedByUnchecking)
{
    EditorProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    const QString custom = LongTrackMessage();
    ASSERT_GT(custom.size(), 700);
    DialogHandlers typed;
    // The same text answers any input prompt while the handlers are in scope. It is captured by
    // reference, so custom has to outlive them.
    typed.input = [&](const QString&, const QString&, const QString&) { return custom; };
    const ScopedDialogHandlers handlers(typed);

    program.Control<QCheckBox>("ckCustomT")->click();
    EXPECT_EQ(program.Model().CustomTrackMessage, custom);
    EXPECT_EQ(program.Model().TrackModel.Sections.size(), 40);
    EXPECT_GE(program.Section("S40"), 0);
    EXPECT_TRUE(program.Control<QCheckBox>("ckCustomT")->isChecked());

    program.Control<QCheckBox>("ckCustomT")->click();
    EXPECT_TRUE(program.Model().CustomTrackMessage.isEmpty());
    EXPECT_FALSE(program.Control<QCheckBox>("ckCustomT")->isChecked());
}

// Goes from the hidden box to the decoder's switch and back. The box and the switch are opposites:
// ignoring is checked while the switch is false.
TEST(TrackEditor, IgnoreTrackMessagesIsRevealedByShiftCtrlRightClickAndSwitchesTheDecoder)
{
    EditorProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    auto* ignore = program.Control<QCheckBox>("ckIgnoreT");
    // The press goes to the page itself, because the box is still hidden and cannot be clicked.
    QTest::mousePress(&program.Page(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(2, 2));
    ASSERT_TRUE(ignore->isVisible());
    ignore->click();
    // Held as a reference, so the last check reads the switch as it is then and not as it was
    // here.
    const bool& trackSwitch = program.kit.main->Decoder()->Switches[static_cast<size_t>(SwitchTrack)];
    EXPECT_FALSE(trackSwitch);

    // A received track message is ignored now; the box stays checked through a fill.
    program.kit.FeedInChunks(FeedLine("$T|0|0|R24|Oval|V|1.5|2|S1|47520|SF|A|S2|47520|A|SF"), 1);
    // The track called Oval was received, but the name from the first feed line remains.
    EXPECT_EQ(program.Model().TrackModel.TrackName, "Speedway");
    program.Page().Fill(true);
    EXPECT_TRUE(ignore->isChecked());
    ignore->click();
    EXPECT_TRUE(trackSwitch);
}

TEST(TrackEditor, AddSectionAsksAboutMissingTimelinesAndDeleteConfirms)
{
    EditorProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    ScriptedDialogs& dialogs = program.kit.dialogs;
    // The answers are section name, start timeline and end timeline, in that order. SF is on the
    // track and T9 is not, so the question names the end alone. No answer is queued for it, and
    // the section is not added.
    dialogs.inputs = {QStringLiteral("X1"), QStringLiteral("SF"), QStringLiteral("T9")};
    program.Control<QPushButton>("btnAddSection")->click();
    ASSERT_FALSE(dialogs.questions.isEmpty());
    EXPECT_EQ(dialogs.questions.last(),
              "Section End Timeline (T9) not found. Please use a valid timeline for the end of the section. Cancel "
              "to Abort, Ignore to Add anyways.");
    EXPECT_LT(program.Section("X1"), 0);

    dialogs.inputs = {QStringLiteral("X1"), QStringLiteral("Q1"), QStringLiteral("T9")};
    // Ignore adds the section although neither timeline exists.
    dialogs.answers = {DialogButton::Ignore};
    program.Control<QPushButton>("btnAddSection")->click();
    EXPECT_TRUE(dialogs.questions.last().startsWith("Section Timelines (Q1, T9) not found."));
    ASSERT_GE(program.Section("X1"), 0);
    const TSectionData& added = program.Model().TrackModel.Sections.at(program.Section("X1"));
    EXPECT_EQ(added.StartLine + added.EndLine, "Q1T9");
    EXPECT_TRUE(added.Kind.contains(QLatin1Char('C')));
    EXPECT_TRUE(program.Column("sgdSections", SectionName).contains("X1"));

    // DeleteSection works on the active row, so the row is looked up by name and not assumed to be
    // the last.
    program.Page().SetActiveRow(static_cast<int>(program.Column("sgdSections", SectionName).indexOf("X1")));
    dialogs.answers = {DialogButton::Ok};
    program.Page().DeleteSection();
    EXPECT_TRUE(dialogs.questions.last().startsWith("Delete Section X1? "));
    EXPECT_LT(program.Section("X1"), 0);
}

// A save is all or nothing. The alias edited next to the bad length is valid, yet it must not
// reach the model until the length can be read too.
TEST(TrackEditor, SaveRefusesABadLengthAndMaxTrackTimeAppliesOnEnter)
{
    EditorProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    // A full copy, so that the comparison after the refused save covers every part of the track
    // data.
    const TTrackData before = program.Model().TrackModel;
    auto* sections = program.Control<QTableWidget>("sgdSections");
    sections->item(1, SectionLength)->setText(QStringLiteral("wide"));
    sections->item(0, SectionAlias)->setText(QStringLiteral("Turn 1"));
    program.Control<QPushButton>("btnTrackSave")->click();
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(program.kit.dialogs.messages.last().contains("\"wide\" of section S2 (row 2)"));
    EXPECT_EQ(program.Model().TrackModel, before);

    // Just the length is corrected; the alias typed earlier is still in the grid and is stored by
    // this save.
    sections->item(1, SectionLength)->setText(QStringLiteral("95040"));
    program.Control<QPushButton>("btnTrackSave")->click();
    EXPECT_EQ(program.Model().TrackModel.Sections.at(program.Section("S1")).Alias, "Turn 1");

    auto* maxTrackTime = program.Control<QLineEdit>("edtMaxTrackTime");
    maxTrackTime->setText(QStringLiteral("900"));
    emit maxTrackTime->returnPressed();
    // The field takes seconds: 900 becomes 900000 milliseconds, multiplied by the session's time
    // divisor.
    EXPECT_EQ(program.Model().MaxTrackTime, 900000 * program.Model().CurrentSession.TimeDivisor);
}
