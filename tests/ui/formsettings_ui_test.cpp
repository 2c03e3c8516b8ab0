/*
 * Exercises saving a window's state to an ini file and loading it back: by full round trip, by
 * reading the raw keys after a save, and by loading keys a test wrote itself. The fixture gives a
 * test its own temporary folder, the ini path and a list that collects message texts, so that a
 * silent load can be told from a reported failure. Tests that need many kinds of widget build
 * KitchenSinkWindow, whose object names serve as ini sections and keys, and alter it with
 * ChangeEverything. Saved values are read through a newly opened IniFile, so they must have
 * reached the disk.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "shared/inifile.h"
#include "shared/platform/svatimer.h"
#include "ui/checklistbox.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/shapewidget.h"

namespace {

// The header labels carry the field names, and each cell holds its own position: row 1, column 2
// reads "1-2". The parent owns the model, since a view does not take ownership of the model it is
// given.
QStandardItemModel* FieldsModel(QObject* parent, const QStringList& fields)
{
    auto* model = new QStandardItemModel(3, static_cast<int>(fields.size()), parent);
    model->setHorizontalHeaderLabels(fields);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < fields.size(); ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("%1-%2").arg(row).arg(column)));
    return model;
}

// A window with one component of every kind the form settings keep.
class KitchenSinkWindow : public QMainWindow
{
public:
    explicit KitchenSinkWindow(const QString& folder)
    {
        // The object name becomes the ini section of the window, and the names set below become
        // keys or sections. The key test spells them out, so renaming one here means changing it
        // there too.
        setObjectName(QStringLiteral("frmKitchen"));
        QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
        options->setObjectName(QStringLiteral("mnuOptions"));
        showMinutes = options->addAction(QStringLiteral("m:ss.nnn"));
        showMinutes->setObjectName(QStringLiteral("mnuShowMinutes"));
        showMinutes->setCheckable(true);

        auto* central = new QWidget(this);
        setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);

        checkBox = new QCheckBox(QStringLiteral("Auto"), central);
        checkBox->setObjectName(QStringLiteral("chkAuto"));
        edit = new QLineEdit(central);
        edit->setObjectName(QStringLiteral("edtHost"));
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("tmrRefresh"));
        // Nothing here starts the timer; only its interval is set and compared.
        timer->setInterval(1000);
        tickTimer = new TSVATimer(this);
        tickTimer->setObjectName(QStringLiteral("tmrProcessInput"));
        radioGroup = new QButtonGroup(this);
        radioGroup->setObjectName(QStringLiteral("rgpUnits"));
        for (int i = 0; i < 3; ++i) {
            auto* button = new QRadioButton(QStringLiteral("Unit %1").arg(i), central);
            // Without an explicit id the group hands out negative ids, from -2 downwards. The 2
            // that the key test expects under rgpUnits is therefore the position in buttons(), not
            // an id.
            radioGroup->addButton(button);
            layout->addWidget(button);
        }
        radioButton = new QRadioButton(QStringLiteral("Alone"), central);
        radioButton->setObjectName(QStringLiteral("rbAlone"));
        // Keeps this button out of Qt's automatic grouping of radio buttons that share a parent,
        // so it holds a state of its own, much like a check box.
        radioButton->setAutoExclusive(false);
        checkList = new CheckListBox(central);
        checkList->setObjectName(QStringLiteral("clbClasses"));
        checkList->AddItem(QStringLiteral("GTP"));
        checkList->AddItem(QStringLiteral("GTD"));
        combo = new QComboBox(central);
        combo->setObjectName(QStringLiteral("cbxSession"));
        combo->setEditable(true);
        combo->addItems({QStringLiteral("Practice"), QStringLiteral("Race")});
        label = new QLabel(QStringLiteral("Title"), central);
        label->setObjectName(QStringLiteral("lblTitle"));
        fileModel = new QFileSystemModel(this);
        fileList = new QListView(central);
        fileList->setObjectName(QStringLiteral("flbFiles"));
        fileList->setModel(fileModel);
        // setRootPath returns the index of the folder, which the view then takes as its root. The
        // model has to be set on the view first, because a view rejects a root index that belongs
        // to another model.
        fileList->setRootIndex(fileModel->setRootPath(folder));
        stringGrid = new QTableWidget(2, 2, central);
        stringGrid->setObjectName(QStringLiteral("sgdResults"));
        drawGrid = new QTableView(central);
        drawGrid->setObjectName(QStringLiteral("dgdMap"));
        splitter = new QSplitter(Qt::Horizontal, central);
        splitter->setObjectName(QStringLiteral("splMain"));
        // Two panes are the least that gives the splitter a division to save. The splitter becomes
        // the owner of both.
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        panel = new QFrame(central);
        panel->setObjectName(QStringLiteral("pnlTop"));
        listBox = new QListWidget(central);
        listBox->setObjectName(QStringLiteral("lstLog"));
        shape = new ShapeWidget(central);
        shape->setObjectName(QStringLiteral("shpColour"));
        dbGrid = new DBGrid(central);
        dbGrid->setObjectName(QStringLiteral("dbgResults"));
        // Three fields, so that ChangeEverything can move one column, resize another and hide a
        // third.
        dbGrid->setModel(FieldsModel(this, {QStringLiteral("Car"), QStringLiteral("Lap"), QStringLiteral("Time")}));

        // The element type is spelled out because the pointers have different types, from which no
        // common list type can be deduced.
        for (QWidget* w :
             std::initializer_list<QWidget*>{checkBox, edit, radioButton, checkList, combo, label, fileList, stringGrid,
                                             drawGrid, splitter, panel, listBox, shape, dbGrid})
            layout->addWidget(w);
        resize(700, 900);
    }

    // Gives every component a value other than its default.
    void ChangeEverything(const QString& otherFolder)
    {
        move(40, 50);
        // Differs from the 700 by 900 of the constructor, so a size that was not restored cannot
        // pass for a restored one.
        resize(640, 880);
        QFont bold = font();
        bold.setFamily(QStringLiteral("Monospace"));
        bold.setPointSize(13);
        // Bold and italic together are what the key test reads back as FontStyle 3; adding another
        // style here changes that number.
        bold.setBold(true);
        bold.setItalic(true);
        setFont(bold);
        showMinutes->setChecked(true);
        checkBox->setChecked(true);
        edit->setText(QStringLiteral("timing.local"));
        timer->setInterval(125);
        tickTimer->SetInterval(250);
        radioGroup->buttons()[2]->setChecked(true);
        radioButton->setChecked(true);
        // Only the second item is ticked, so a load that gave all items the same state would be
        // noticed.
        checkList->SetChecked(1, true);
        // A new window has only the first two items, so this selection can come back only if the
        // item list is restored before the current text or index.
        combo->addItem(QStringLiteral("Qualifying"));
        combo->setCurrentIndex(2);
        label->setText(QStringLiteral("Renamed"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fileList->setRootIndex(fileModel->setRootPath(otherFolder));
        QFont gridFont = stringGrid->font();
        gridFont.setPointSize(15);
        stringGrid->setFont(gridFont);
        drawGrid->setFont(gridFont);
        // The handle's width is taken off so that the parts add up to the full width and the
        // splitter has no need to scale them. With a width of 600 and a handle of 5 the panes get
        // 100 and 495.
        splitter->setSizes({100, splitter->width() - 100 - splitter->handleWidth()});
        QFont panelFont = panel->font();
        panelFont.setUnderline(true);
        panel->setFont(panelFont);
        listBox->setFont(panelFont);
        shape->SetBrushColor(QColor(10, 20, 30));
        // Moves the section at visual position 2 to the front, so the order becomes Time, Car,
        // Lap. The next two calls take logical indexes, which the move does not change: Lap gets
        // the width 77 and Car is hidden.
        dbGrid->horizontalHeader()->moveSection(2, 0);
        dbGrid->setColumnWidth(1, 77);
        dbGrid->setColumnHidden(0, true);
    }

    // These point to objects owned by the window through Qt's parent links, so they are valid only
    // while the window lives and must not be deleted separately.
    QAction* showMinutes;
    QCheckBox* checkBox;
    QLineEdit* edit;
    QTimer* timer;
    TSVATimer* tickTimer;
    QButtonGroup* radioGroup;
    QRadioButton* radioButton;
    CheckListBox* checkList;
    QComboBox* combo;
    QLabel* label;
    QFileSystemModel* fileModel;
    QListView* fileList;
    QTableWidget* stringGrid;
    QTableView* drawGrid;
    QSplitter* splitter;
    QFrame* panel;
    QListWidget* listBox;
    ShapeWidget* shape;
    DBGrid* dbGrid;
};

// Groups what the tests share: the temporary folder, the ini path and the captured messages.
// GoogleTest builds a new fixture for each test, so no settings or messages carry over from one to
// the next.
class FormSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set. No file is created, so a test begins without stored settings
        // unless it writes some.
        iniPath = dir.filePath(QStringLiteral("settings.ini"));
        // Both folders must exist before a window is built, because QFileSystemModel has a valid
        // index only for a path that exists.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    }

    // Builds a path below the temporary folder without creating anything; the failing save relies
    // on that with "missing/folder".
    QString Folder(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QByteArray FileText() const
    {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString iniPath;
    QStringList messages;
    // Declared after messages, so it is destroyed first and the list outlives the handler that
    // appends to it.
    ScopedDialogHandlers answers{{[this](const QString& text, MessageIcon) { messages.append(text); }, {}, {}}};
};

// The smallest rectangle around all screens, task bars included, as geometry() covers the full
// screen. Screens of 1920x1080 at (0,0) and 1280x1024 at (1920,0) give 3200x1080 at (0,0). The
// null rectangle at the start adds nothing, because united() then returns the other operand. With
// screens of unequal size, parts of the result lie on no screen.
QRect Desktop()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

} // namespace

// The first window and its IniFile are destroyed at the end of the inner block, before the second
// window is built. Whatever the second one shows beyond its constructor defaults has come through
// the files in the temporary folder.
TEST_F(FormSettingsTest, RoundTripRestoresEveryWidgetKind)
{
    {
        KitchenSinkWindow saved(Folder("a"));
        // Shown before the changes so that the layout has given the splitter its real width by the
        // time ChangeEverything divides it.
        saved.show();
        saved.ChangeEverything(Folder("b"));
        IniFile ini(iniPath);
        QString error;
        // The fourth argument is the labels flag. It is true here because the renamed label has to
        // come back; the key test passes false and expects no section for the label.
        ASSERT_TRUE(SaveFormSettings(&saved, ini, true, true, dir.path(), &error)) << error.toStdString();
    }

    // Starts in folder "a" like the first window did, so a root of "b" further down can only come
    // from the ini.
    KitchenSinkWindow restored(Folder("a"));
    restored.show();
    IniFile ini(iniPath);
    LoadFormSettings(&restored, ini, true, true, dir.path());

    EXPECT_EQ(restored.pos(), QPoint(40, 50));
    EXPECT_EQ(restored.size(), QSize(640, 880));
    EXPECT_EQ(restored.font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(restored.font().pointSize(), 13);
    EXPECT_TRUE(restored.font().bold());
    EXPECT_TRUE(restored.font().italic());
    EXPECT_TRUE(restored.showMinutes->isChecked());
    EXPECT_TRUE(restored.checkBox->isChecked());
    EXPECT_EQ(restored.edit->text(), QStringLiteral("timing.local"));
    EXPECT_EQ(restored.timer->interval(), 125);
    EXPECT_EQ(restored.tickTimer->Interval(), 250u);
    EXPECT_EQ(restored.radioGroup->checkedButton(), restored.radioGroup->buttons()[2]);
    EXPECT_TRUE(restored.radioButton->isChecked());
    EXPECT_FALSE(restored.checkList->Checked(0));
    EXPECT_TRUE(restored.checkList->Checked(1));
    // Must hold before item 2 is read: a new window has two items, and the third exists only after
    // a load.
    ASSERT_EQ(restored.combo->count(), 3);
    EXPECT_EQ(restored.combo->itemText(2), QStringLiteral("Qualifying"));
    EXPECT_EQ(restored.combo->currentIndex(), 2);
    EXPECT_EQ(restored.label->text(), QStringLiteral("Renamed"));
    // Tests the horizontal bit alone; the vertical alignment is not compared.
    EXPECT_TRUE(restored.label->alignment() & Qt::AlignRight);
    // Compared as directories, not as strings, so a different spelling of the same path does not
    // fail the test.
    EXPECT_EQ(QDir(restored.fileModel->filePath(restored.fileList->rootIndex())), QDir(Folder("b")));
    EXPECT_EQ(restored.stringGrid->font().pointSize(), 15);
    EXPECT_EQ(restored.drawGrid->font().pointSize(), 15);
    EXPECT_EQ(restored.splitter->sizes().value(0), 100);
    EXPECT_TRUE(restored.panel->font().underline());
    EXPECT_TRUE(restored.listBox->font().underline());
    EXPECT_EQ(restored.shape->BrushColor(), QColor(10, 20, 30));
    const QHeaderView* header = restored.dbGrid->horizontalHeader();
    // Visual position 0 must show logical column 2, the result of moveSection(2, 0). The width and
    // hidden checks below use logical indexes again.
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(restored.dbGrid->columnWidth(1), 77);
    EXPECT_TRUE(restored.dbGrid->isColumnHidden(0));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// Pins down the stored form itself. A change of key names or value formats would go unnoticed in
// the round trip as long as saving and loading still agreed with each other.
TEST_F(FormSettingsTest, WritesTheKeysOtherFilesAndLoadersRelyOn)
{
    KitchenSinkWindow window(Folder("a"));
    window.ChangeEverything(Folder("b"));
    IniFile ini(iniPath);
    ASSERT_TRUE(SaveFormSettings(&window, ini, true, false, dir.path()));

    IniFile written(iniPath);
    const QString section = QStringLiteral("frmKitchen");
    EXPECT_EQ(written.ReadString(section, QStringLiteral("Docked"), {}), QStringLiteral("0"));
    EXPECT_EQ(written.ReadString(section, QStringLiteral("mnuShowMinutes"), {}), QStringLiteral("1"));
    // Each item is followed by the literal marker <CRLF>, the last one included, so three items
    // give three markers on a single ini line.
    EXPECT_EQ(written.ReadString(section, QStringLiteral("cbxSession_Items"), {}),
              QStringLiteral("Practice<CRLF>Race<CRLF>Qualifying<CRLF>"));
    EXPECT_EQ(written.ReadString(section, QStringLiteral("cbxSession_Text"), {}), QStringLiteral("Qualifying"));
    // The default of -9 is no button position, so a missing key cannot pass for a stored choice.
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("rgpUnits"), -9), 2);
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("tmrProcessInput"), 0), 250);
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("splMain_Align"), 0), 3);
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("FontStyle"), 0), 3);
    // Expected for this buffered ini, whereas the direct ini test at the end expects the key to be
    // left out.
    EXPECT_TRUE(written.ValueExists(section, QStringLiteral("Visible")));
    // The check list has a section of its own, with the item texts as keys in list order.
    EXPECT_EQ(written.ReadSection(QStringLiteral("clbClasses")), QStringList({"GTP", "GTD"}));
    EXPECT_EQ(written.ReadSection(QStringLiteral("shpColour")), QStringList({"BrushColor"}));
    // The colour is stored with blue in the high byte and red in the low one: QColor(10, 20, 30)
    // has red 0x0A, green 0x14 and blue 0x1E, which gives 0x1E140A.
    EXPECT_EQ(written.ReadInteger(QStringLiteral("shpColour"), QStringLiteral("BrushColor"), 0), 0x1E140A);
    // Compares names and order, so a key added, dropped or moved in a panel's section fails here.
    EXPECT_EQ(
        written.ReadSection(QStringLiteral("pnlTop")),
        QStringList({"Top", "Left", "Width", "Height", "Alignment", "FontName", "FontSize", "FontStyle", "FontColor"}));
    // Labels only with the labels flag.
    EXPECT_FALSE(written.SectionExists(QStringLiteral("lblTitle")));
    // The columns of a data grid go to a separate file in the folder passed to the save, named
    // after the window and the grid.
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("frmKitchen_dbgResults.dbg"))));
}

// A missing key has to leave the current value alone and not reset it to a default. The window is
// therefore changed first, so that a reset would show.
TEST_F(FormSettingsTest, EmptyFileChangesNothing)
{
    KitchenSinkWindow window(Folder("a"));
    window.ChangeEverything(Folder("b"));
    // Puts the corner inside the desktop whatever origin the screens have, so there is no cause to
    // bring the window back and alter its position.
    window.move(Desktop().topLeft() + QPoint(10, 10));
    const QPoint pos = window.pos();
    const QStringList items = {window.combo->itemText(0), window.combo->itemText(1), window.combo->itemText(2)};
    // The logical column shown first, which is 2 after the move in ChangeEverything.
    const int visual0 = window.dbGrid->horizontalHeader()->logicalIndex(0);

    // No file exists at this path yet, so every lookup during the load finds nothing.
    IniFile empty(iniPath);
    LoadFormSettings(&window, empty, true, true, dir.path());

    EXPECT_EQ(window.pos(), pos);
    EXPECT_TRUE(window.showMinutes->isChecked());
    EXPECT_TRUE(window.checkBox->isChecked());
    EXPECT_EQ(window.edit->text(), QStringLiteral("timing.local"));
    EXPECT_EQ(window.tickTimer->Interval(), 250u);
    EXPECT_EQ(window.radioGroup->checkedButton(), window.radioGroup->buttons()[2]);
    EXPECT_EQ(window.checkList->count(), 2);
    EXPECT_TRUE(window.checkList->Checked(1));
    EXPECT_EQ(window.combo->count(), 3);
    EXPECT_EQ(window.combo->currentText(), QStringLiteral("Qualifying"));
    EXPECT_EQ(window.label->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(window.shape->BrushColor(), QColor(10, 20, 30));
    EXPECT_EQ(window.dbGrid->horizontalHeader()->logicalIndex(0), visual0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FormSettingsTest, MinimizedWindowIsSavedAsNormalAndLeftNormal)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmSmall"));
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    IniFile ini(iniPath);
    ASSERT_TRUE(SaveFormSettings(&window, ini, true, false));
    // The default of -1 tells a missing key from a stored 0, the value for a normal window.
    EXPECT_EQ(IniFile(iniPath).ReadInteger(QStringLiteral("frmSmall"), QStringLiteral("WindowState"), -1), 0);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);

    // The second half covers an ini that already holds 1 as the state. The window is maximized
    // beforehand, so ending up normal proves that the load set the state.
    IniFile minimized(iniPath);
    minimized.WriteInteger(QStringLiteral("frmSmall"), QStringLiteral("WindowState"), 1);
    window.setWindowState(Qt::WindowMaximized);
    LoadFormSettings(&window, minimized, true, false);
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
}

// Counterpart of the minimized case: the state is stored as 2 and a new window takes it over on
// loading. Neither window is ever shown, so only the recorded state is tested.
TEST_F(FormSettingsTest, MaximizedWindowKeepsItsState)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmBig"));
    window.setWindowState(Qt::WindowMaximized);
    IniFile ini(iniPath);
    ASSERT_TRUE(SaveFormSettings(&window, ini, true, false));
    EXPECT_EQ(IniFile(iniPath).ReadInteger(QStringLiteral("frmBig"), QStringLiteral("WindowState"), -1), 2);

    QWidget restored;
    restored.setObjectName(QStringLiteral("frmBig"));
    LoadFormSettings(&restored, IniFile(iniPath), true, false);
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
}

TEST_F(FormSettingsTest, CornerOffTheDesktopIsBroughtBack)
{
    const QRect desk = Desktop();
    const QSize size(200, 100);
    struct Case
    {
        QPoint from;
        QPoint to;
    };
    // One past the last pixel. QRect::right() and bottom() would return one less, so both edges
    // are computed from position and size.
    const int right = desk.x() + desk.width();
    const int bottom = desk.y() + desk.height();
    // With a desktop of 1920x1080 at (0,0) and a window of 200x100, a corner at (1920,10) must go
    // to (1720,10) and one at (10,1120) to (10,980). In the last case (1870,1060) stays, though
    // most of the window lies outside.
    const Case cases[] = {
        {desk.topLeft() - QPoint(50, 30), desk.topLeft()},
        {QPoint(desk.x() + 10, desk.y() - 5), QPoint(desk.x() + 10, desk.y())},
        {QPoint(right, desk.y() + 10), QPoint(right - size.width(), desk.y() + 10)},
        {QPoint(desk.x() + 10, bottom + 40), QPoint(desk.x() + 10, bottom - size.height())},
        // Hanging over the right or bottom edge with the corner on the desktop: left alone.
        {QPoint(right - 50, bottom - 20), QPoint(right - 50, bottom - 20)},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The size has to be set before the check, since the target at the right and bottom edges
        // depends on it.
        window.resize(size);
        window.move(c.from);
        KeepFormOnDesktop(&window);
        EXPECT_EQ(window.pos(), c.to) << "from " << c.from.x() << "," << c.from.y();
    }
}

TEST_F(FormSettingsTest, ComboItemsReadInCommaAndLineForms)
{
    struct Case
    {
        const char* stored;
        QStringList items;
    };
    // A comma after the first character selects the comma form, and any <CRLF> then remains part
    // of the text, as in "Race<CRLF>". A comma at the very start does not split, so ",Practice" is
    // one item.
    const Case cases[] = {
        {"Practice,Qualifying,Race", {"Practice", "Qualifying", "Race"}},
        {"Practice<CRLF>Race<CRLF>", {"Practice", "Race"}},
        {",Practice", {",Practice"}},
        {"Practice,Race<CRLF>", {"Practice", "Race<CRLF>"}},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setObjectName(QStringLiteral("frmCombo"));
        auto* combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("cbxSession"));
        // Must be gone after the load: stored items replace the existing ones and are not
        // appended.
        combo->addItem(QStringLiteral("Old"));
        IniFile ini(iniPath);
        ini.WriteString(QStringLiteral("frmCombo"), QStringLiteral("cbxSession_Items"), QString::fromLatin1(c.stored));
        // Storing the last item as the text means the load must select index size - 1, for example
        // 2 for three items.
        ini.WriteString(QStringLiteral("frmCombo"), QStringLiteral("cbxSession_Text"), c.items.last());
        LoadFormSettings(&window, ini, false, false);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        EXPECT_EQ(items, c.items) << c.stored;
        EXPECT_EQ(combo->currentIndex(), c.items.size() - 1) << c.stored;
    }
}

// An empty list takes its items from the keys of its section, while a list that has items keeps
// them and only looks up their states. The windows need no object name here, because the section
// is named after the list.
TEST_F(FormSettingsTest, EmptyCheckListIsFilledFromItsSection)
{
    IniFile ini(iniPath);
    ini.WriteBool(QStringLiteral("clbClasses"), QStringLiteral("LMP2"), true);
    ini.WriteBool(QStringLiteral("clbClasses"), QStringLiteral("GTD"), false);
    ini.WriteBool(QStringLiteral("clbClasses"), QStringLiteral("GTP"), true);

    QWidget empty;
    auto* emptyList = new CheckListBox(&empty);
    emptyList->setObjectName(QStringLiteral("clbClasses"));
    LoadFormSettings(&empty, ini, false, false);
    // One item for each key, in the order they were written and not sorted.
    ASSERT_EQ(emptyList->count(), 3);
    EXPECT_EQ(emptyList->item(0)->text(), QStringLiteral("LMP2"));
    EXPECT_EQ(emptyList->item(2)->text(), QStringLiteral("GTP"));
    EXPECT_TRUE(emptyList->Checked(0));
    EXPECT_FALSE(emptyList->Checked(1));

    QWidget filled;
    auto* filledList = new CheckListBox(&filled);
    filledList->setObjectName(QStringLiteral("clbClasses"));
    filledList->AddItem(QStringLiteral("GTP"));
    filledList->AddItem(QStringLiteral("GT4"), true);
    LoadFormSettings(&filled, ini, false, false);
    // LMP2 and GTD are in the section but not in this list, and must not be added to it.
    ASSERT_EQ(filledList->count(), 2);
    EXPECT_TRUE(filledList->Checked(0));
    EXPECT_TRUE(filledList->Checked(1)); // no key: unchanged
}

TEST_F(FormSettingsTest, CheckBoxRestoreFiresNoHandler)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmBox"));
    auto* box = new QCheckBox(&window);
    box->setObjectName(QStringLiteral("chkAuto"));
    int fired = 0;
    QObject::connect(box, &QCheckBox::clicked, [&] { ++fired; });
    QObject::connect(box, &QCheckBox::toggled, [&] { ++fired; });
    QObject::connect(box, &QCheckBox::stateChanged, [&] { ++fired; });
    IniFile ini(iniPath);
    // The box starts unchecked, so the load really changes it. setChecked would normally emit
    // toggled and stateChanged, so a count of 0 shows that the signals were held back.
    ini.WriteBool(QStringLiteral("frmBox"), QStringLiteral("chkAuto"), true);
    LoadFormSettings(&window, ini, false, false);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(fired, 0);
}

TEST_F(FormSettingsTest, OneColumnDataGridWritesNothing)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmFlagTimes"));
    auto* grid = new DBGrid(&window);
    grid->setObjectName(QStringLiteral("dbgResults"));
    grid->setModel(FieldsModel(&window, {QStringLiteral("Flag")}));
    IniFile ini(iniPath);
    // Leaving out a grid with a single column is not a failure: the save still succeeds, with
    // neither a section nor a column file for the grid.
    ASSERT_TRUE(SaveFormSettings(&window, ini, true, false, dir.path()));
    EXPECT_FALSE(IniFile(iniPath).SectionExists(QStringLiteral("dbgResults")));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("frmFlagTimes_dbgResults.dbg"))));
}

TEST_F(FormSettingsTest, DataGridWithoutColumnFileIsNotTouched)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmFlagTimes"));
    auto* grid = new DBGrid(&window);
    grid->setObjectName(QStringLiteral("dbgResults"));
    grid->setModel(FieldsModel(&window, {QStringLiteral("Flag"), QStringLiteral("Time")}));
    grid->move(5, 6);
    IniFile ini(iniPath);
    // A position for the grid is present in the ini, but without its column file the load must not
    // apply even that, so the grid stays at (5, 6).
    ini.WriteInteger(QStringLiteral("dbgResults"), QStringLiteral("Left"), 300);
    LoadFormSettings(&window, ini, false, false, dir.path());
    EXPECT_EQ(grid->pos(), QPoint(5, 6));
}

TEST_F(FormSettingsTest, DamagedColumnFileIsReportedDeletedAndGridGetsDefaultColumns)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmFlagTimes"));
    auto* grid = new DBGrid(&window);
    grid->setObjectName(QStringLiteral("dbgResults"));
    grid->setModel(FieldsModel(&window, {QStringLiteral("Flag"), QStringLiteral("Time"), QStringLiteral("Lap")}));
    // Gives the grid the order Lap, Flag, Time and hides Time, so that the return to default
    // columns can be seen in both order and visibility.
    grid->horizontalHeader()->moveSection(2, 0);
    grid->setColumnHidden(1, true);

    const QString columnFile = QDir(dir.path()).filePath(QStringLiteral("frmFlagTimes_dbgResults.dbg"));
    QFile damaged(columnFile);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Breaks off in the middle of a key, so the text cannot be parsed as JSON.
    damaged.write("{\"Columns\": [{\"FieldName\": \"Flag\", \"Wid");
    // Closed before the load, so the text is flushed to disk and the file is not held open when it
    // has to be deleted.
    damaged.close();

    LoadFormSettings(&window, IniFile(iniPath), false, false, dir.path());
    // Compares the whole list, so exactly one message may appear, and it names the file without
    // its folder.
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "dbgResults grid cannot be restored. Error loading frmFlagTimes_dbgResults.dbg")});
    EXPECT_FALSE(QFile::exists(columnFile));
    EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), 0);
    EXPECT_FALSE(grid->isColumnHidden(1));
}

TEST_F(FormSettingsTest, ColumnFileThatCannotBeWrittenFailsTheSave)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmFlagTimes"));
    auto* grid = new DBGrid(&window);
    grid->setObjectName(QStringLiteral("dbgResults"));
    // Two columns are needed: a grid with one column writes no column file, and the save would
    // then have nothing to fail on.
    grid->setModel(FieldsModel(&window, {QStringLiteral("Flag"), QStringLiteral("Time")}));
    IniFile ini(iniPath);
    QString error;
    EXPECT_FALSE(SaveFormSettings(&window, ini, true, false, Folder("missing/folder"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath)); // the buffered ini was not written out
}

TEST_F(FormSettingsTest, DockSiteNamesThePanelOrTheTabWidget)
{
    QWidget host;
    host.setObjectName(QStringLiteral("frmMain"));
    auto* panel = new QFrame(&host);
    panel->setObjectName(QStringLiteral("pnlDockLeft"));
    auto* tabs = new QTabWidget(&host);
    tabs->setObjectName(QStringLiteral("pgcDock"));

    // Docking makes a window a child widget: setParent drops its window flags.
    auto* inPanel = new QMainWindow;
    inPanel->setParent(panel);
    inPanel->setObjectName(QStringLiteral("frmLapChart"));
    auto* asTab = new QMainWindow;
    asTab->setObjectName(QStringLiteral("frmScoreboard"));
    // A tab widget keeps its pages in an inner stacked widget, so the window's direct parent is
    // not pgcDock. The save has to look further up to find the name expected below.
    tabs->addTab(asTab, QStringLiteral("Scoreboard"));
    QMainWindow loose;
    loose.setObjectName(QStringLiteral("frmLoose"));

    IniFile ini(iniPath);
    // A site remembered from earlier. Saving an undocked window must set Docked to false but leave
    // this key in place.
    ini.WriteString(QStringLiteral("frmLoose"), QStringLiteral("DockSite"), QStringLiteral("pnlOld"));
    ASSERT_TRUE(SaveFormSettings(inPanel, ini, true, false));
    ASSERT_TRUE(SaveFormSettings(asTab, ini, true, false));
    ASSERT_TRUE(SaveFormSettings(&loose, ini, true, false));

    IniFile written(iniPath);
    // The defaults here and for frmLoose are the opposite of the expected values, so a missing key
    // fails the test.
    EXPECT_TRUE(written.ReadBool(QStringLiteral("frmLapChart"), QStringLiteral("Docked"), false));
    EXPECT_EQ(written.ReadString(QStringLiteral("frmLapChart"), QStringLiteral("DockSite"), {}),
              QStringLiteral("pnlDockLeft"));
    EXPECT_EQ(written.ReadString(QStringLiteral("frmLapChart"), QStringLiteral("DockParentClass"), {}),
              QStringLiteral("QFrame"));
    EXPECT_EQ(written.ReadString(QStringLiteral("frmScoreboard"), QStringLiteral("DockSite"), {}),
              QStringLiteral("pgcDock"));
    EXPECT_FALSE(written.ReadBool(QStringLiteral("frmLoose"), QStringLiteral("Docked"), true));
    EXPECT_EQ(written.ReadString(QStringLiteral("frmLoose"), QStringLiteral("DockSite"), {}), QStringLiteral("pnlOld"));
}

TEST_F(FormSettingsTest, HostDoesNotSaveTheComponentsOfADockedWindow)
{
    QWidget host;
    host.setObjectName(QStringLiteral("frmMain"));
    auto* panel = new QFrame(&host);
    panel->setObjectName(QStringLiteral("pnlDockLeft"));
    auto* docked = new QMainWindow;
    docked->setParent(panel);
    docked->setObjectName(QStringLiteral("frmLapChart"));
    // The box is a descendant of the host as well, through the panel and the docked window, so a
    // plain search of all children would find it. The search has to stop at the docked window,
    // while the panel around it is still saved.
    auto* box = new QCheckBox(docked);
    box->setObjectName(QStringLiteral("chkDockedOption"));

    IniFile ini(iniPath);
    ASSERT_TRUE(SaveFormSettings(&host, ini, true, false));
    EXPECT_FALSE(IniFile(iniPath).ValueExists(QStringLiteral("frmMain"), QStringLiteral("chkDockedOption")));
    EXPECT_TRUE(IniFile(iniPath).SectionExists(QStringLiteral("pnlDockLeft")));
}

TEST_F(FormSettingsTest, DirectIniWritesNoVisibleKey)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmLegend"));
    IniFile direct(iniPath, IniFile::Mode::Direct);
    ASSERT_TRUE(SaveFormSettingsToIniFile(&window, direct, true, false));
    // Opened while the direct ini is still alive, so the values must already be on disk. Finding
    // Top shows that the save wrote the section, which gives the absence of Visible its meaning.
    IniFile written(iniPath);
    EXPECT_TRUE(written.ValueExists(QStringLiteral("frmLegend"), QStringLiteral("Top")));
    EXPECT_FALSE(written.ValueExists(QStringLiteral("frmLegend"), QStringLiteral("Visible")));
}
