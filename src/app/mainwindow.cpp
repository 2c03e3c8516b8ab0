/*
 * Puts the main window together and turns Qt's window events into the program's start-up,
 * activation and shut-down. The constructor builds the panels first, then the menus, then the
 * handlers and connections that hang on them, and leaves replaceable callbacks in `steps` for work
 * that is filled in elsewhere. The first show event starts the program proper through FormShow.
 * From then on firstShowDone_, closing_ and closed_ decide what an event may still do, and closing
 * can take more than one close event when a save has to finish first.
 */
#include "app/mainwindow.h"

#include "app/maincommands.h"

#include "app/announcementpanel.h"
#include "app/core/announcementboard.h"
#include "app/core/classfilter.h"
#include "app/core/displayloop.h"
#include "app/core/docksites.h"
#include "app/core/optioncommands.h"
#include "app/core/optiontoggle.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/startupwindows.h"
#include "app/core/statuspanelmodel.h"
#include "app/core/windowregistry.h"
#include "app/statuspanel.h"
#include "feed/exchange/getsessionclient.h"
#include "feed/exchange/logupload.h"
#include "feed/exchange/relayserver.h"
#include "feed/exchange/sessionclose.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "feed/timingserverconnection.h"
#include "grids/core/heatmapscale.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "shared/platform/windowraise.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Makes an empty frame whose layout is a QVBoxLayout without margins. BuildPanels casts the
// layouts of pnlTop and pnlTrackMap back to that type, so another layout class here would make
// those casts invalid.
QFrame* Panel(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return frame;
}

} // namespace

// Model, input and options fall back to the program's shared objects when the context leaves them
// null, but Windows is dereferenced unchecked and must be set. Members are initialized in the
// order the class declares them, not the order written here: model_, input_, options_ and decoder_
// have to be declared before loop_, which is built from all four.
TfrmMain::TfrmMain(const Context& context, QWidget* parent)
    : QMainWindow(parent), model_(context.Model ? *context.Model : TheRaceModel()), windows_(*context.Windows),
      arguments_(context.Arguments.isEmpty() ? QCoreApplication::arguments() : context.Arguments),
      instanceGuard_(context.InstanceGuard), store_(settings_, model_, windows_),
      input_(context.Input ? *context.Input : TheFeedInput()),
      options_(context.Options ? *context.Options : TheOptionSet()), decoder_(std::make_unique<TTallyrig>(model_)),
      loop_(std::make_unique<InputLoop>(input_, *decoder_, model_, options_))
{
    setObjectName(MainWindowName);
    // Questions asked while no window of the program is active open over the main window.
    SetQuestionFallbackOwner(this);
    // Every window of the program opens with its frame on the screen.
    KeepWindowsOnScreen(*this);
    if (instanceGuard_.arguments.isEmpty())
        instanceGuard_.arguments = arguments_;
    resize(1200, 800);
    BuildPanels();
    // The menu items exist only from here on, so whatever looks one up by name, such as the
    // connects further down, has to come later.
    menus_ = std::make_unique<MainMenus>(*this);
    BuildDisplayLoop();
    MirrorOptions();
    BuildOptionHandlers();
    ConnectInputLoop();
    ConnectTimingServer();
    steps.fillHeatMapScale = [this] { FillHeatMapScale(model_); };
    ConnectSessionFiles();
    ConnectRelay();

    tmrDisplay.setObjectName(QStringLiteral("tmrDisplay"));
    tmrDisplay.setInterval(500);
    // The step is looked up at each timeout, not when connecting, so it can be set or replaced
    // later and an unset one is skipped. At 500 ms this ticks twice for each tick of the status
    // timer.
    connect(&tmrDisplay, &QTimer::timeout, this, [this] {
        if (steps.displayTick)
            steps.displayTick();
    });
    tmrStatus.setObjectName(QStringLiteral("tmrStatus"));
    tmrStatus.setInterval(1000);
    connect(&tmrStatus, &QTimer::timeout, this, [this] {
        if (steps.statusTick)
            steps.statusTick();
    });

    connect(Item(QStringLiteral("mnuLoadSettings")), &QAction::triggered, this,
            [this] { LoadSettings(Item(QStringLiteral("mnuLoadSettings"))); });
    connect(Item(QStringLiteral("mnuExit")), &QAction::triggered, this, &QWidget::close);
    connect(Item(QStringLiteral("mnuMinimize")), &QAction::triggered, this, &QWidget::showMinimized);

    store_.SaveMainFormSettings = [this](IniFile& ini, const QString& columnFolder, QString* error) {
        return SaveFormSettings(this, ini, true, false, columnFolder, error);
    };
    store_.Progress = [this](const QString& caption) { SetCaption(caption); };
}

// The order matters: first no more lines go to the relay, then the input thread ends, then the
// loop's tick and worker stop, and only then does the decoder that the loop was built on free its
// switches. A failed write of the ratings is only logged.
TfrmMain::~TfrmMain()
{
    // Release: whatever the shut-down did not reach goes now (a window destroyed without closing).
    connection_->SetRelayLines(nullptr);
    connection_->EndInputThread();
    loop_->StopTick();
    loop_->StopWorker();
    if (decoder_)
        decoder_->FreeSwitches();
    // The rating items' states and any rating written since start-up.
    if (driverRatings_ && !driverRatings_->UpdateFile())
        qWarning("Drivers.txt could not be written: %s", qPrintable(driverRatings_->ErrorString()));
}

void TfrmMain::BuildPanels()
{
    pgMaster = new QTabWidget(this);
    pgMaster->setObjectName(QStringLiteral("pgMaster"));
    pgMaster->setTabPosition(QTabWidget::South);
    pgMaster->setDocumentMode(true);
    tabDefault = new QWidget(pgMaster);
    tabDefault->setObjectName(QStringLiteral("tabDefault"));
    pgMaster->addTab(tabDefault, QStringLiteral("Main"));
    // With the main page alone its tab is not shown.
    pgMaster->tabBar()->setVisible(false);
    setCentralWidget(pgMaster);

    auto* mainLayout = new QVBoxLayout(tabDefault);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    splMain = new QSplitter(Qt::Vertical, tabDefault);
    splMain->setObjectName(QStringLiteral("splMain"));
    mainLayout->addWidget(splMain);

    // Top: the session status grid and the announcement list.
    pnlTop = Panel(QStringLiteral("pnlTop"), splMain);
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(pnlTop->layout())->addLayout(topRow);
    sgdSessionStatus = new QTableWidget(2, 6, pnlTop);
    sgdSessionStatus->setObjectName(QStringLiteral("sgdSessionStatus"));
    sgdSessionStatus->horizontalHeader()->setVisible(false);
    sgdSessionStatus->verticalHeader()->setVisible(false);
    sgdSessionStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdSessionStatus->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    topRow->addWidget(sgdSessionStatus);
    imgPitStatus = new PitStatusImage(pnlTop);
    imgPitStatus->setMinimumWidth(160);
    topRow->addWidget(imgPitStatus);
    lstAnnouncements = new QListWidget(pnlTop);
    lstAnnouncements->setObjectName(QStringLiteral("lstAnnouncements"));
    // A long announcement wraps onto more lines instead of running out of the box.
    lstAnnouncements->setWordWrap(true);
    lstAnnouncements->setResizeMode(QListView::Adjust);
    lstAnnouncements->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topRow->addWidget(lstAnnouncements, 1);

    // Middle: the track map beside the results.
    auto* middle = new QSplitter(Qt::Horizontal);
    middle->setObjectName(QStringLiteral("splSessionResults"));
    pnlTrackMap = Panel(QStringLiteral("pnlTrackMap"), middle);
    txtAnnouncements = new QLabel(pnlTrackMap);
    txtAnnouncements->setObjectName(QStringLiteral("txtAnnouncements"));
    txtAnnouncements->setWordWrap(true);
    txtAnnouncements->setVisible(false);
    pnlTrackMap->layout()->addWidget(txtAnnouncements);
    // The map image with the right-side panel that only the linear map docks into.
    splLinearMap = new QSplitter(Qt::Horizontal, pnlTrackMap);
    splLinearMap->setObjectName(QStringLiteral("splLinearMap"));
    splLinearMap->setHandleWidth(3);
    splLinearMap->setChildrenCollapsible(true);
    imgTrackmap = new QLabel(splLinearMap);
    imgTrackmap->setObjectName(QStringLiteral("imgTrackmap"));
    imgTrackmap->setAlignment(Qt::AlignCenter);
    // A label showing a pixmap asks for at least the pixmap's size; the explicit 1 x 1 minimum
    // lets the splitter make the map smaller than its current image.
    imgTrackmap->setMinimumSize(1, 1);
    pnlRightSide = Panel(QStringLiteral("pnlRightSide"), splLinearMap);
    splLinearMap->addWidget(imgTrackmap);
    splLinearMap->addWidget(pnlRightSide);
    splLinearMap->setStretchFactor(0, 1);
    // The map takes the height the texts above it leave.
    static_cast<QVBoxLayout*>(pnlTrackMap->layout())->addWidget(splLinearMap, 1);
    pnlSessionResults = Panel(QStringLiteral("pnlSessionResults"), middle);
    middle->addWidget(pnlTrackMap);
    middle->addWidget(pnlSessionResults);
    middle->setStretchFactor(1, 1);
    // The running order docks beside the results.
    splRunningOrder = new QSplitter(Qt::Horizontal, splMain);
    splRunningOrder->setObjectName(QStringLiteral("splRunningOrder"));
    splRunningOrder->setHandleWidth(3);
    splRunningOrder->addWidget(middle);

    // Bottom: the live sections page and the windows docked beside it.
    pgMain = new QTabWidget(splMain);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setTabPosition(QTabWidget::West);
    tabPQ = new QWidget(pgMain);
    tabPQ->setObjectName(QStringLiteral("tabPQ"));
    auto* liveLayout = new QVBoxLayout(tabPQ);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    pnlSplits = Panel(QStringLiteral("pnlSplits"), tabPQ);
    liveLayout->addWidget(pnlSplits);
    pgMain->addTab(tabPQ, QStringLiteral("Live Sections"));

    // addWidget() moves a widget the splitter already holds to the end, so these calls fix the
    // order that the stretch indexes below rely on. Of 100 extra pixels of height about 60 go to
    // the middle and 40 to the bottom, while the top keeps its height.
    splMain->addWidget(pnlTop);
    splMain->addWidget(splRunningOrder);
    splMain->addWidget(pgMain);
    splMain->setStretchFactor(1, 3);
    splMain->setStretchFactor(2, 2);
}

// A set step replaces the default completely: the text then reaches the loop's announcement board
// only if the step puts it there.
void TfrmMain::AddAnnouncement(const QString& text)
{
    if (steps.addAnnouncement) {
        steps.addAnnouncement(text);
        return;
    }
    loop_->Announcements().add(text);
}

// Can be called from any thread. Widgets belong to the window's thread, so a call from elsewhere
// is queued there and returns before the message is shown; the text is captured by value because
// the caller's string may be gone by then.
void TfrmMain::PostMessage(const QString& text)
{
    QPointer<TfrmMain> self(this);
    auto show = [self, text] {
        if (self)
            ShowMessageBox(text);
    };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void TfrmMain::SetCaption(const QString& text)
{
    setWindowTitle(text);
}

// Ignores requests for other window classes. showNormal() runs only for a minimized window, since
// it would also shrink a maximized one; show() covers a hidden window.
void TfrmMain::RaiseFromRequest(const QString& windowClassName)
{
    if (windowClassName != QLatin1String("TfrmMain"))
        return;
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Qt sends a show event each time the window reappears, but FormShow is meant for the first.
// Nothing here sets firstShowDone_, so the start-up it begins has to, or the next show would run
// it again.
void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstShowDone_)
        FormShow();
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The same as Help > "Test": while the display timer runs.
    if (MainCommands* commands = FindMainCommands(*this))
        commands->est1Click();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This event comes both when the window gains and when it loses activation, so
    // isActiveWindow() picks out the gain. The flags keep FormActivate from running before
    // start-up or during shut-down.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstShowDone_ && !closing_)
        FormActivate();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Tested before closing_, so that a finished shut-down is let through even if closing_ is
    // still set.
    if (closed_) {
        event->accept();
        return;
    }
    // The shut-down is saving the session: the window closes when the save ends.
    if (closing_) {
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // FormClose may finish at once or leave a save running. In the second case closed_ is still
    // false, this event is refused, and a later close event is accepted by the first test above.
    if (closed_)
        event->accept();
    else
        event->ignore();
}
