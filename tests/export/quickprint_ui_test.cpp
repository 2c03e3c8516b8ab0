#include "export/quickprint.h"

#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/inifile.h"
#include "shared/printmargins.h"
#include "support/pdftext.h"
#include "trackmap/postpit.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

namespace {

// Counts form feeds, so the result is right as long as PdfText ends each page with one.
int PdfPages(const QString& path)
{
    return int(PdfText(path).count(QLatin1Char('\f')));
}

// Answers the printer set-up dialogs (the real print dialog) in turn as a user does: a file name
// picks "Print to File (PDF)" with that file, an empty one cancels the dialog.
class PrintDialogAnswers
{
public:
    // The timer starts here, so the object must exist before the click that opens a dialog. That
    // click does not return until the dialog closes, and the timer fires inside the dialog's own
    // event loop.
    explicit PrintDialogAnswers(QStringList files) : files_(files.begin(), files.end())
    {
        // The lambda holds `this`, and the connection ends with poll_, which is a member, so no
        // tick can reach a destroyed object.
        QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
        poll_.start(20);
    }
    int Shown() const { return shown_; }

private:
    // Runs on each timer tick and handles at most one dialog, using up one entry of files_.
    void Answer()
    {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // A tick that finds no visible print dialog uses up no answer; a later tick tries again.
        // With the answers used up, a further dialog stays open, so the list needs one entry for
        // each dialog expected.
        if (!dialog || !dialog->isVisible() || files_.empty())
            return;
        // Counted before the answer is given, so cancelled dialogs count too: the answers {"",
        // file} bring Shown() to 1 and then 2.
        ++shown_;
        const QString file = files_.front();
        files_.pop_front();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // These are the object names of the child widgets inside Qt's own dialog, not part of its
        // public interface, hence the check for null below.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !name) {
            ADD_FAILURE() << "the print dialog has no printer list or file name";
            // Closing the dialog lets the blocked caller go on, so the test fails with a message
            // instead of hanging.
            dialog->reject();
            return;
        }
        // findText gives -1 when the entry is missing, which would leave no printer selected.
        printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
        name->setText(file);
        dialog->accept();
    }

    // The answers still to give, the next one at the front.
    std::deque<QString> files_;
    QTimer poll_;
    int shown_ = 0;
};

// A report window as the analysis windows are: a caption and a filled grid "sgdResults".
std::unique_ptr<QMainWindow> StandInReport(const QString& caption, int columns, int rows, int columnWidth = 60)
{
    // Each cell holds "row.column", so row 2 of column 3 reads "2.3", under the headers T0, T1 and
    // so on. The caller owns the window; the grid belongs to the window and the model to the grid,
    // so deleting the window frees them too.
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(caption);
    auto* grid = new QTableView(window.get());
    grid->setObjectName(QStringLiteral("sgdResults"));
    auto* model = new QStandardItemModel(rows, columns, grid);
    for (int column = 0; column < columns; ++column) {
        model->setHorizontalHeaderItem(column, new QStandardItem(QStringLiteral("T%1").arg(column)));
        for (int row = 0; row < rows; ++row)
            model->setItem(row, column, new QStandardItem(QStringLiteral("%1.%2").arg(row).arg(column)));
    }
    grid->setModel(model);
    // The widths come after setModel, since a view without a model has no columns to size.
    for (int column = 0; column < columns; ++column)
        grid->setColumnWidth(column, columnWidth);
    window->setCentralWidget(grid);
    return window;
}

// Runs `call` when the watched window is shown.
class ShowWatcher : public QObject
{
public:
    // The watcher does not install itself: the test passes it to installEventFilter of the window
    // to watch. `call` then runs inside that window's show(), so in the middle of whatever code is
    // showing it.
    explicit ShowWatcher(std::function<void()> call) : call_(std::move(call)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && call_)
            call_();
        // False lets the event travel on, so the window is shown as usual.
        return false;
    }

private:
    std::function<void()> call_;
};

// The window over stand-in reports F1 to F4 (F2 a wide one on request) and three map windows on a
// circle track (the track map and the two analysis maps, the latter made on first use); every
// print document goes to a PDF file of its own.
struct QuickPrintFixture
{
    QTemporaryDir dir;
    RaceModel model;
    // The map windows keep a pointer to this mutex, as they do to the model and postPit; being
    // declared before `maps`, these outlive the windows.
    std::mutex lock;
    PostPitCars postPit;
    std::map<QString, std::unique_ptr<QMainWindow>> reports;
    std::map<QString, std::unique_ptr<TfrmCarTracker>> maps;
    QStringList opened;    // the analysis maps made on first use
    QStringList documents; // one PDF per document begun, in order
    QStringList messages;
    // The number, counted from 1, of the first document that is to fail; 0 makes none fail.
    int failFrom = 0;
    bool ownFiles = true; // each document into a file of the test's (false: the printer's own file)
    // Message texts go into `messages` instead of a dialog that would block the test. The handler
    // uses `messages`, so that member has to be declared earlier.
    ScopedDialogHandlers dialogs{{[this](const QString& text, MessageIcon) { messages << text; }, {}, {}}};
    // Initialised before the constructor body runs, so it holds the global margins as they were
    // before this test changed them.
    TPrintMargins savedMargins = PrintMargins;
    std::unique_ptr<TfrmQuickPrint> form;

    explicit QuickPrintFixture(bool wideF2 = false)
    {
        // Default margins keep the positions checked on the page independent of what ran before.
        PrintMargins = TPrintMargins{};
        for (TrackPointList* points : {&model.TrackMap.TrackPoints, &model.TrackMap.PitPoints}) {
            // The pit lane is a smaller circle inside the track, 130 against 160.
            const double radius = points == &model.TrackMap.TrackPoints ? 160 : 130;
            for (int i = 0; i < 200; ++i) {
                // Point 0 gets the pair (-160, 0) on the track and point 50, a quarter turn on,
                // about (0, 160). The last point, 199, stops one step short of the full turn, so
                // the start is not repeated.
                const double a = 6.283185307179586 * i / 200;
                points->push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
            }
        }
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.EventName = QStringLiteral("Spring Cup");
        model.CurrentSession.TrackName = QStringLiteral("Lakeside");
        ResetOrdering(model.MainOrder);
        PointViews(model);
        const std::pair<const char*, const char*> designs[] = {
            {"F1", "Split Analysis"}, {"F2", "Trap Speeds"}, {"F3", "Lap Times"}, {"F4", "Best Laps"}};
        for (const auto& [name, caption] : designs) {
            // The wide F2 is a little wider than the page: it shrinks to the page's width.
            const bool wide = wideF2 && QLatin1String(name) == QLatin1String("F2");
            // The normal grid has 5 columns of 60, 300 pixels in total; the wide one has 10 of 90,
            // 900 pixels.
            reports[QLatin1String(name)] = StandInReport(QLatin1String(caption), wide ? 10 : 5, 12, wide ? 90 : 60);
        }
        // All three windows exist from the start but stay hidden. Whether an analysis map counts
        // as open is decided by `opened`, not by the window's existence.
        for (const char* key : {"frmCarTracker", "BestLapMap", "BestSplitsMap"}) {
            TrackMapWindowServices services;
            services.Model = &model;
            services.Lock = &lock;
            services.PostPit = &postPit;
            auto map = std::make_unique<TfrmCarTracker>(QLatin1String(key), MapWindowKind::Extra,
                                                        AnalysisFrameServices{}, services, nullptr);
            map->resize(400, 300);
            // Qt holds back the resize event of a hidden widget until it is shown, so the layout
            // step is called directly.
            map->FormResize();
            maps[QLatin1String(key)] = std::move(map);
        }
        // The folder is new and has no settings file yet, so the form starts from its defaults.
        Build(IniFile(SettingsFile()));
    }
    ~QuickPrintFixture()
    {
        // The form goes while the test's margins, windows and lists are still in place; only then
        // are the margins put back.
        form.reset();
        PrintMargins = savedMargins;
    }

    QString SettingsFile() const { return dir.filePath(QStringLiteral("corvalo.ini")); }

    // Can be called again to replace the form, as the settings test does to imitate a restart. The
    // windows and the `documents` list carry over, so document numbers go on counting.
    void Build(const IniFile& ini)
    {
        QuickPrintServices services;
        services.report = [this](const QString& name) -> QWidget* {
            const auto found = reports.find(name);
            return found == reports.end() ? nullptr : found->second.get();
        };
        services.trackMap = [this] { return maps.at(QStringLiteral("frmCarTracker")).get(); };
        // Gives null for an analysis map until openMap has run for its key, which is how the form
        // is made to open it.
        services.findMap = [this](const QString& key) -> TfrmCarTracker* {
            return opened.contains(key) ? maps.at(key).get() : nullptr;
        };
        // Leaves the window visible and its key recorded; hiding it again after printing is up to
        // the form, and a test checks that.
        services.openMap = [this](const QString& key) {
            opened << key;
            maps.at(key)->show();
            return maps.at(key).get();
        };
        services.eventAndTrack = [this] {
            return model.CurrentSession.EventName + QLatin1Char('-') + model.CurrentSession.TrackName;
        };
        services.settingsFile = [this] { return SettingsFile(); };
        // Called as each document is about to begin, the moment at which the printer's file can
        // still be changed.
        services.documentStarting = [this](QPrinter& printer) {
            if (!ownFiles)
                return;
            // With failFrom = 2, the first document goes to document1.pdf and the second to
            // gone/document2.pdf, which the printer cannot create.
            const qsizetype number = documents.size() + 1;
            // From `failFrom` on, the documents go to a folder that does not exist.
            const bool fails = failFrom > 0 && number >= failFrom;
            // Recorded before printing starts, so `documents` counts attempts while Printed()
            // gives the files that really came out.
            documents << dir.filePath(
                (fails ? QStringLiteral("gone/document%1.pdf") : QStringLiteral("document%1.pdf")).arg(number));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(documents.last());
        };
        form = std::make_unique<TfrmQuickPrint>(std::move(services), ini, nullptr);
        // A printer chosen already (the documents of `documentStarting` take its place).
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        // With a destination set, Print goes ahead without opening the printer set-up first; a
        // test that wants the set-up clears this name.
        form->Printer().setOutputFileName(dir.filePath(QStringLiteral("chosen.pdf")));
    }

    // Ticks exactly the boxes named.
    void Tick(const QStringList& names)
    {
        // The boxes not named are unticked, which matters because each box starts ticked, the
        // grouping ones included.
        for (QCheckBox* box : form->findChildren<QCheckBox*>())
            box->setChecked(names.contains(box->objectName()));
    }

    // Keeps the order in which the documents began but leaves out those without a file, so an
    // index here can differ from one in `documents`.
    QStringList Printed() const
    {
        QStringList files;
        for (const QString& file : documents)
            if (QFile::exists(file))
                files << file;
        return files;
    }

    // The reference shows the area of the map's latest print and changes with the next one; copy
    // what a comparison between runs needs.
    const QRect& MapArea(const char* key) { return maps.at(QLatin1String(key))->PrintedMapArea; }
};

} // namespace

// An empty run still reports its count and closes the window, but begins no document.
TEST(QuickPrint, NothingTickedPrintsNothingAndSaysSo)
{
    QuickPrintFixture f;
    EXPECT_EQ(f.form->objectName(), QStringLiteral("frmQuickPrint"));
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("QuickPrint"));
    f.form->show();
    f.Tick({});
    f.form->PrintReports();
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("0 Reports Printed.")});
    EXPECT_TRUE(f.documents.isEmpty());
    EXPECT_FALSE(f.form->isVisible());
}

// The documents come out in the order F4, F1, F2: "Best Laps" is the first file, "Split Analysis"
// the second and "Trap Speeds" the third.
TEST(QuickPrint, ReportsUngroupedAreADocumentEachWithHeaderFooterAndTitle)
{
    QuickPrintFixture f;
    f.Tick({QStringLiteral("cbxPrintF4"), QStringLiteral("cbxPrintF1"), QStringLiteral("cbxPrintF2")});
    // One report is open beforehand and two are hidden, so the checks at the end tell restoring a
    // window's state from simply hiding it.
    f.reports.at(QStringLiteral("F1"))->show();
    f.form->PrintReports();
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("3 Reports Printed.")});
    ASSERT_EQ(f.Printed().size(), 3);
    // The time of printing varies, so only its shape is matched. The multiline option lets ^ and $
    // match at line ends within the page, which makes the title a line of its own.
    const QRegularExpression title(
        QStringLiteral("^Best Laps Spring Cup-Lakeside \\(Printed at:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)$"),
        QRegularExpression::MultilineOption);
    const QString first = PdfText(f.Printed()[0]);
    EXPECT_TRUE(title.match(first).hasMatch()) << first.toStdString();
    // The header and the footer line.
    EXPECT_EQ(first.count(ApplicationTitle + QStringLiteral(" - live timing analysis")), 2) << first.toStdString();
    EXPECT_TRUE(PdfText(f.Printed()[1]).contains(QStringLiteral("Split Analysis Spring Cup-Lakeside (Printed at:")));
    EXPECT_TRUE(PdfText(f.Printed()[2]).contains(QStringLiteral("Trap Speeds Spring Cup-Lakeside (Printed at:")));
    // The report windows are put back as they were.
    EXPECT_TRUE(f.reports.at(QStringLiteral("F1"))->isVisible());
    EXPECT_FALSE(f.reports.at(QStringLiteral("F4"))->isVisible());
    EXPECT_FALSE(f.reports.at(QStringLiteral("F2"))->isVisible());
}

// Ticking F2 with grouping adds the track map, which is not counted as a report: the message says
// 3 in both cases.
TEST(QuickPrint, GroupedReportsShareOneDocumentWithTheTrackMapBesideF2)
{
    // A wide F2 leaves too little width: the map goes into a document of its own.
    struct Case
    {
        bool wideF2;
        qsizetype documents;
        bool beside;
    };
    // The narrow F2 gives one document with the map beside the grid. The wide one gives two, the
    // second for the map.
    for (const Case& c : {Case{false, 1, true}, Case{true, 2, false}}) {
        QuickPrintFixture f(c.wideF2);
        f.Tick({QStringLiteral("cbxPrintF4"), QStringLiteral("cbxPrintF1"), QStringLiteral("cbxPrintF2"),
                QStringLiteral("cbxPrintGroup")});
        f.form->PrintReports();
        EXPECT_EQ(f.messages, QStringList{QStringLiteral("3 Reports Printed.")});
        ASSERT_EQ(f.Printed().size(), c.documents);
        const QString text = PdfText(f.Printed()[0]);
        // The first document holds the three grids on a single page in both cases; where the map
        // goes does not change that.
        EXPECT_EQ(PdfPages(f.Printed()[0]), 1) << text.toStdString();
        for (const char* caption : {"Best Laps Spring", "Split Analysis Spring", "Trap Speeds Spring"})
            EXPECT_TRUE(text.contains(QLatin1String(caption))) << caption;
        // The map's own document has a header and a footer as well, hence a count of 2 in each
        // file.
        for (const QString& file : f.Printed())
            EXPECT_EQ(PdfText(file).count(ApplicationTitle + QStringLiteral(" - live timing analysis")), 2);
        const QRect map = f.MapArea("frmCarTracker");
        const int pageWidth = f.form->Printer().width();
        // Beside F2: right of the grid, at most 80 % of the page wide; on a new page: from the left
        // edge of the printable area.
        EXPECT_EQ(map.left() > pageWidth / 5, c.beside) << map.left();
        // Both checks turn round with the case: a map on its own page starts within the left fifth
        // and is wider than four fifths of the page.
        EXPECT_EQ(map.width() <= pageWidth * 4 / 5, c.beside);
    }
}

// The same two maps are printed with and without grouping: one document of one page, or two
// documents of one page each.
TEST(QuickPrint, GroupedMapsShareOnePageTheSecondFromTheMiddle)
{
    for (const bool group : {true, false}) {
        // A new fixture for each pass, so that `opened` and `documents` start empty and the maps
        // have to be opened again.
        QuickPrintFixture f;
        f.Tick(group ? QStringList{QStringLiteral("cbxPrintSF4"), QStringLiteral("cbxPrintSF1"),
                                   QStringLiteral("cbxPrintMaps")}
                     : QStringList{QStringLiteral("cbxPrintSF4"), QStringLiteral("cbxPrintSF1")});
        f.form->PrintReports();
        EXPECT_EQ(f.messages, QStringList{QStringLiteral("2 Reports Printed.")});
        ASSERT_EQ(f.Printed().size(), group ? 1 : 2);
        for (const QString& file : f.Printed())
            EXPECT_EQ(PdfPages(file), 1);
        const int pageHeight = f.form->Printer().height();
        if (group) {
            // The first map ends above the middle of the page and the second starts at or below
            // it, so the two cannot overlap.
            EXPECT_LT(f.MapArea("BestLapMap").bottom(), pageHeight / 2);
            EXPECT_GE(f.MapArea("BestSplitsMap").top(), pageHeight / 2);
        }
        // Made for the print and put away again.
        EXPECT_EQ(f.opened, (QStringList{QStringLiteral("BestLapMap"), QStringLiteral("BestSplitsMap")}));
        EXPECT_FALSE(f.maps.at(QStringLiteral("BestLapMap"))->isVisible());
    }
}

TEST(QuickPrint, FontSizeCopiesAndBadChoices)
{
    QuickPrintFixture f;
    // 0 stands for the automatic size. Empty text and text that is not a number fall back to it
    // without a message, unlike a bad number of copies.
    for (const auto& [text, size] :
         {std::pair{"Auto", 0}, std::pair{"", 0}, std::pair{"big", 0}, std::pair{"12", 12}}) {
        f.form->cbxFontSize->setEditText(QLatin1String(text));
        EXPECT_EQ(f.form->FontSize(), size) << text;
    }

    // A larger font makes a wider grid: the map beside F2 moves right.
    int mapLeft[2] = {};
    for (const int i : {0, 1}) {
        f.Tick({QStringLiteral("cbxPrintF2"), QStringLiteral("cbxPrintGroup")});
        f.form->cbxFontSize->setEditText(i == 0 ? QStringLiteral("6") : QStringLiteral("14"));
        f.form->cbxCopies->setEditText(QStringLiteral("3"));
        f.form->PrintReports();
        // Read after each run, because the next run overwrites the same map area.
        mapLeft[i] = f.MapArea("frmCarTracker").left();
    }
    // Size 6 against 14, with the grid and page otherwise the same, so the shift comes from the
    // font alone.
    EXPECT_LT(mapLeft[0], mapLeft[1]);
    EXPECT_EQ(f.form->Printer().copyCount(), 3);

    // Copies that are not a whole number: nothing is printed.
    f.documents.clear();
    f.messages.clear();
    // "1.5" is a number but not a whole one, and "0" is whole but asks for no copy; each is
    // refused like a word.
    for (const char* copies : {"two", "1.5", "0"}) {
        f.form->cbxCopies->setEditText(QLatin1String(copies));
        f.form->PrintReports();
    }
    // One message for each of the three attempts, so a refused run does not add a "Reports
    // Printed" line.
    ASSERT_EQ(f.messages.size(), 3);
    EXPECT_EQ(f.messages[0], QStringLiteral("'two' is not a valid number of copies"));
    EXPECT_TRUE(f.documents.isEmpty());
    EXPECT_FALSE(f.reports.at(QStringLiteral("F2"))->isVisible());
}

TEST(QuickPrint, SetupRunsThePrinterSetUpOnTheWindowsPrinter)
{
    QuickPrintFixture f;
    QPrinter* asked = nullptr;
    // The fourth handler stands in for the printer set-up dialog; returning true means the user
    // accepted it.
    ScopedPickDialogHandlers pick{{{}, {}, {}, [&asked](QPrinter& printer) {
                                       asked = &printer;
                                       return true;
                                   }}};
    f.form->btnSetup->click();
    // Compares addresses: the dialog works on the form's own printer and not on a copy, so what is
    // chosen there holds for the next print.
    EXPECT_EQ(asked, &f.form->Printer());
}

// The first failure ends the run: F4 is printed, F1 cannot start and F3 is not tried, which makes
// two documents begun, one file and a count of 1.
TEST(QuickPrint, APrinterThatCannotStartIsReportedAndOnlyWhatPrintedIsCounted)
{
    QuickPrintFixture f;
    f.failFrom = 2;
    f.Tick({QStringLiteral("cbxPrintF4"), QStringLiteral("cbxPrintF1"), QStringLiteral("cbxPrintF3")});
    f.form->PrintReports();
    EXPECT_EQ(f.messages, (QStringList{QStringLiteral("Error Printing! The printer could not start the document."),
                                       QStringLiteral("1 Reports Printed.")}));
    EXPECT_EQ(f.documents.size(), 2);
    EXPECT_EQ(f.Printed().size(), 1);
    // F3 comes after the failed document, F1 is the failed one; neither window is left open.
    EXPECT_FALSE(f.reports.at(QStringLiteral("F3"))->isVisible());
    EXPECT_FALSE(f.reports.at(QStringLiteral("F1"))->isVisible());
}

TEST(QuickPrint, CancelAbortsTheDocumentInProgressAndEndsTheCommand)
{
    QuickPrintFixture f;
    f.Tick({QStringLiteral("cbxPrintF4"), QStringLiteral("cbxPrintF1"), QStringLiteral("cbxPrintF2"),
            QStringLiteral("cbxPrintGroup")});
    f.form->show();
    // The run shows each report window as it reaches it, so showing F1 is a point in the middle of
    // the grouped document, after F4. Cancelling from there needs no timer.
    ShowWatcher cancel([&f] { f.form->Cancel(); });
    f.reports.at(QStringLiteral("F1"))->installEventFilter(&cancel);
    f.form->PrintReports();
    EXPECT_FALSE(f.form->isVisible());
    EXPECT_FALSE(f.form->Printing());
    // F4 was already dealt with, but it belongs to the aborted document, so it does not count as
    // printed.
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("0 Reports Printed.")});
    EXPECT_EQ(f.documents.size(), 1);
    // The document had begun, yet no file of it is left behind.
    EXPECT_TRUE(f.Printed().isEmpty());
    EXPECT_FALSE(f.reports.at(QStringLiteral("F2"))->isVisible());
}

TEST(QuickPrint, DocumentsPrintedToAFileAreNumberedNotOverwritten)
{
    // Into a file chosen by the user, each document of a run keeps its own file.
    QuickPrintFixture f;
    // Leaves the printer's file name alone, so the numbering seen here is the form's own.
    f.ownFiles = false;
    const QString chosen = f.dir.filePath(QStringLiteral("run.pdf"));
    f.form->Printer().setOutputFormat(QPrinter::PdfFormat);
    f.form->Printer().setOutputFileName(chosen);
    f.Tick({QStringLiteral("cbxPrintF4"), QStringLiteral("cbxPrintF1"), QStringLiteral("cbxPrintF3")});
    f.form->PrintReports();
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("3 Reports Printed.")});
    EXPECT_TRUE(PdfText(chosen).contains(QStringLiteral("Best Laps")));
    // The first document takes the chosen name as it is; the following ones get -2 and -3 before
    // the extension.
    EXPECT_TRUE(PdfText(f.dir.filePath(QStringLiteral("run-2.pdf"))).contains(QStringLiteral("Split Analysis")));
    EXPECT_TRUE(PdfText(f.dir.filePath(QStringLiteral("run-3.pdf"))).contains(QStringLiteral("Lap Times")));
    // The next run starts from the chosen file again.
    EXPECT_EQ(f.form->Printer().outputFileName(), chosen);
}

TEST(QuickPrint, ChoicesAreSavedOnHideAndReadBack)
{
    QuickPrintFixture f;
    // Every box starts ticked.
    for (QCheckBox* box : f.form->findChildren<QCheckBox*>())
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(f.form->cbxFontSize->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(f.form->cbxCopies->currentText(), QStringLiteral("1"));

    f.form->show();
    f.form->cbxPrintF3->setChecked(false);
    f.form->cbxPrintMaps->setChecked(false);
    f.form->cbxFontSize->setEditText(QStringLiteral("12"));
    f.form->cbxCopies->setEditText(QStringLiteral("4"));
    // Hiding the window is what writes the choices, so the file may be read only after this line.
    f.form->hide();
    const IniFile ini(f.SettingsFile());
    // The default passed is the opposite of the value expected, so a key missing from the file
    // fails the check.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("QuickPrint"), QStringLiteral("cbxPrintF3"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("QuickPrint"), QStringLiteral("cbxPrintF1"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("QuickPrint"), QStringLiteral("cbxPrintMaps"), true));

    // A second form built from the saved file, as after a restart; the first one is destroyed.
    f.Build(ini);
    EXPECT_FALSE(f.form->cbxPrintF3->isChecked());
    EXPECT_FALSE(f.form->cbxPrintMaps->isChecked());
    EXPECT_TRUE(f.form->cbxPrintF4->isChecked());
    EXPECT_EQ(f.form->cbxFontSize->currentText(), QStringLiteral("12"));
    EXPECT_EQ(f.form->cbxCopies->currentText(), QStringLiteral("4"));
}

// Goes through the real menu, window list and settings file, where the other tests use the
// fixture's callbacks.
TEST(QuickPrint, ProgramOpensClosesReloadsAndPrintsTheAnalysisMaps)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    main.Item(QStringLiteral("mnuQuickPrint"))->trigger();
    auto* form = qobject_cast<TfrmQuickPrint*>(main.Windows_->Find(QStringLiteral("frmQuickPrint")));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    main.Item(QStringLiteral("mnuCloseAllPopups"))->trigger();
    EXPECT_FALSE(form->isVisible());

    // The main window's settings reload reads the window's choices again.
    program.kit.WriteSettings(QStringLiteral("QuickPrint"), QStringLiteral("cbxPrintF3"), QStringLiteral("0"));
    // The same key is written under both section names, so the reload finds the change in either
    // one.
    program.kit.WriteSettings(QStringLiteral("frmQuickPrint"), QStringLiteral("cbxPrintF3"), QStringLiteral("0"));
    // Still ticked: changing the file has no effect on an open window until the settings are read
    // again.
    EXPECT_TRUE(form->cbxPrintF3->isChecked());
    main.RereadSettings();
    EXPECT_FALSE(form->cbxPrintF3->isChecked());

    // Best Laps and both analysis maps, the maps grouped: two documents.
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        box->setChecked(false);
    for (QCheckBox* box : {form->cbxPrintF4, form->cbxPrintSF4, form->cbxPrintSF1, form->cbxPrintMaps})
        box->setChecked(true);
    QTemporaryDir out;
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(out.filePath(QStringLiteral("quick.pdf")));
    form->PrintReports();
    // Checked first because last() must not be called on an empty list.
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    // One grid and two maps make 3; the two grouped maps count separately though they share a
    // document.
    EXPECT_EQ(program.kit.dialogs.messages.last(), QStringLiteral("3 Reports Printed."));
    // Made for the print (or there already) and hidden again.
    auto* bestLap = dynamic_cast<QWidget*>(main.Windows().Find(QStringLiteral("BestLapMap")));
    ASSERT_NE(bestLap, nullptr);
    EXPECT_FALSE(bestLap->isVisible());
    EXPECT_NE(main.Windows().Find(QStringLiteral("BestSplitsMap")), nullptr);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("quick.pdf"))));
}

// Takes the way of a user with the mouse, through the real print dialog: one cancelled attempt,
// then the set-up, then the print.
TEST(QuickPrint, PrintButtonPrintsAGeneratedRaceThroughTheSetupsPdfChoice)
{
    // As a user on a machine without printers: Print first (the set-up asks where to; cancelled,
    // nothing is printed), then Setup with "Print to File (PDF)", then Print.
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    RaceFeedSettings race;
    // Eight cars over 0.2 hours, which is 12 minutes, with laps of about 60 s give roughly a dozen
    // laps per car, enough to fill the grids.
    race.cars = 8;
    race.hours = 0.2;
    race.baseLapMs = 60000;
    program.kit.FeedInChunks(GenerateRaceFeedText(race), 400);
    main.Item(QStringLiteral("mnuQuickPrint"))->trigger();
    auto* form = qobject_cast<TfrmQuickPrint*>(main.Windows_->Find(QStringLiteral("frmQuickPrint")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("quick.pdf"));
    // The first dialog is cancelled and the second gets the file. A third would find no answer, so
    // the final Print must not ask again.
    PrintDialogAnswers answers({QString(), file});

    QTest::mouseClick(form->btnPrint, Qt::LeftButton);
    EXPECT_EQ(answers.Shown(), 1);
    // A cancelled set-up ends the command quietly: no message, no count, and the window stays open
    // for another try.
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty()) << program.kit.dialogs.messages.join(' ').toStdString();
    EXPECT_TRUE(form->isVisible());

    QTest::mouseClick(form->btnSetup, Qt::LeftButton);
    EXPECT_EQ(answers.Shown(), 2);
    QTest::mouseClick(form->btnPrint, Qt::LeftButton);
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    // F1 to F4 and the two analysis maps make 6; the track map beside F2 is not counted.
    EXPECT_EQ(program.kit.dialogs.messages.last(), QStringLiteral("6 Reports Printed."));
    // Every box ticked and grouped: F4, F1 and F2 with the track map, F3, the two maps.
    const QString grouped = PdfText(file);
    for (const char* caption :
         {"F4 - Best Lap Analysis [RACE", "F1 - Best Splits Analysis [RACE", "F2 - Trap Speeds [RACE"})
        EXPECT_TRUE(grouped.contains(QLatin1String(caption))) << caption << "\n" << grouped.toStdString();
    // The header and the footer line (the random test title may print with a ligature).
    EXPECT_EQ(grouped.count(QStringLiteral(" - live timing analysis")), 2) << grouped.toStdString();
    // The grids hold the race: lap times of the cars.
    EXPECT_GE(grouped.count(
                  QRegularExpression(QStringLiteral("^(1:)?\\d\\d\\.\\d{3}$"), QRegularExpression::MultilineOption)),
              8)
        << grouped.toStdString();
    // The grouped reports take the chosen file, so F3 is the second document and the maps are the
    // third.
    const QString lapTimes = PdfText(out.filePath(QStringLiteral("quick-2.pdf")));
    EXPECT_TRUE(lapTimes.contains(QStringLiteral("F3 - "))) << lapTimes.toStdString();
    EXPECT_GE(PdfPages(out.filePath(QStringLiteral("quick-3.pdf"))), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST(QuickPrint, APrinterWhoseDocumentCouldNotStartIsSetUpAgainAndPrints)
{
    // No destination yet: Print opens the set-up first; the file chosen there cannot be written,
    // the document fails; Setup with another file and Print again prints.
    QuickPrintFixture f;
    // The form prints to whatever the set-up chose, with no redirection by the fixture.
    f.ownFiles = false;
    // An empty name turns off printing to a file, which leaves the printer without a destination.
    f.form->Printer().setOutputFileName(QString());
    f.Tick({QStringLiteral("cbxPrintF4")});
    const QString good = f.dir.filePath(QStringLiteral("again.pdf"));
    // The folder "gone" does not exist, so the first choice is accepted by the dialog but fails
    // when the document starts; the second lies in the test's own folder.
    PrintDialogAnswers answers({f.dir.filePath(QStringLiteral("gone/first.pdf")), good});
    f.form->show();
    QTest::mouseClick(f.form->btnPrint, Qt::LeftButton);
    EXPECT_EQ(answers.Shown(), 1);
    // The run went on straight after the set-up, so a single click leads to both the dialog and
    // the failure.
    EXPECT_EQ(f.messages, (QStringList{QStringLiteral("Error Printing! The printer could not start the document."),
                                       QStringLiteral("0 Reports Printed.")}));
    f.messages.clear();
    // The failed run closed the window as a successful one does, so it is shown again before the
    // next clicks.
    f.form->show();
    QTest::mouseClick(f.form->btnSetup, Qt::LeftButton);
    EXPECT_EQ(answers.Shown(), 2);
    QTest::mouseClick(f.form->btnPrint, Qt::LeftButton);
    // Only Setup opened a dialog this time; a failed start does not keep the printer from being
    // used again.
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("1 Reports Printed.")});
    EXPECT_TRUE(PdfText(good).contains(QStringLiteral("Best Laps Spring Cup-Lakeside")));
}
