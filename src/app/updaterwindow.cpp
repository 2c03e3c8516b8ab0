/*
 * Shows the About box and steers a ProgramUpdater through checking, downloading and installing an
 * update. The buttons call the updater, and its signals come back as log lines, as a Refresh() of
 * labels and buttons, and as progress texts. A progress text is kept in connectionState_, from
 * which a one-second timer fills the connection label. InstallUpdaterWindow registers the factory
 * that builds the window and gives the main window its update check, which runs on the same
 * updater as the buttons. After a start with the INSTALLING switch the window shows itself and
 * continues the install.
 */
#include "app/updaterwindow.h"

#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/decodersettings.h"
#include "feed/tallyrig.h"
#include "shared/apppaths.h"
#include "shared/httpsdownloader.h"
#include "shared/platform/fileversion.h"
#include "shared/platform/hostinfo.h"
#include "shared/startup.h"
#include "ui/dialogs.h"
#include "ui/platformservices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QShortcut>

namespace {

const QString UpdaterWindowClass = QStringLiteral("TOrvaneUpdater");

// The value of one item of the version listing ("Product Name = Corvalo"); empty when missing.
QString VersionItem(const QStringList& listing, const QString& name)
{
    const QString prefix = name + QStringLiteral(" = ");
    for (const QString& line : listing)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
}

QLabel* UpdaterValueLabel(QWidget* parent, const char* name)
{
    // "N/A" stands until FillVersionInfo() sets a text; the decoder switches keep it as long as no
    // DecoderSwitchStates function is set.
    auto* label = new QLabel(QStringLiteral("N/A"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* UpdaterButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// With a parent this is a tool window, without one an ordinary top-level window; both stay on top.
// The updater works with `http`, so the downloader has to outlive this window's members.
TOrvaneUpdater::TOrvaneUpdater(HttpsDownloader& http, const QStringList& arguments, QWidget* parent)
    : QWidget(parent, (parent ? Qt::Tool : Qt::Window) | Qt::WindowStaysOnTopHint), updater_(http, this),
      arguments_(arguments)
{
    resize(635, 336);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    labApplicationName = UpdaterValueLabel(this, "labApplicationName");
    labApplicationTItle = UpdaterValueLabel(this, "labApplicationTItle");
    labApplicationExe = UpdaterValueLabel(this, "labApplicationExe");
    labApplicationVersion = UpdaterValueLabel(this, "labApplicationVersion");
    labDeveloper = UpdaterValueLabel(this, "labDeveloper");
    labCopyright = UpdaterValueLabel(this, "labCopyright");
    labDecoderSwitches = UpdaterValueLabel(this, "labDecoderSwitches");
    const QList<QPair<const char*, QLabel*>> rows = {
        {"Application", labApplicationName},      {"Title", labApplicationTItle}, {"Executable", labApplicationExe},
        {"Version", labApplicationVersion},       {"Developer", labDeveloper},    {"Copyright", labCopyright},
        {"Decoder switches", labDecoderSwitches},
    };
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[row].first), this), row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    labConnectionState = new QLabel(QStringLiteral("Connection"), this);
    labConnectionState->setObjectName(QStringLiteral("labConnectionState"));
    labConnectionState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(labConnectionState);

    auto* buttons = new QHBoxLayout;
    btnCheckUpdate = UpdaterButton(this, "btnCheckUpdate", "Check Update");
    btnDownloadUpdate = UpdaterButton(this, "btnDownloadUpdate", "Download");
    btnInstallUpdate = UpdaterButton(this, "btnInstallUpdate", "Install Update");
    btnDownloadUpdate->setEnabled(false);
    btnInstallUpdate->setEnabled(false);
    buttons->addWidget(btnCheckUpdate);
    buttons->addWidget(btnDownloadUpdate);
    buttons->addWidget(btnInstallUpdate);
    buttons->addStretch();
    // The window is also the About box: "Close" and Escape close it.
    btnClose = UpdaterButton(this, "btnClose", "Close");
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("EscapeCloses"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    mmoUpdate = new QPlainTextEdit(this);
    mmoUpdate->setObjectName(QStringLiteral("mmoUpdate"));
    mmoUpdate->setReadOnly(true);
    layout->addWidget(mmoUpdate, 1);

    connect(btnCheckUpdate, &QPushButton::clicked, this, [this] { updater_.CheckUpdate(); });
    connect(btnDownloadUpdate, &QPushButton::clicked, this, [this] { updater_.DownloadUpdate(); });
    connect(btnInstallUpdate, &QPushButton::clicked, this, [this] { updater_.InstallUpdate(); });
    connect(&updater_, &ProgramUpdater::logged, mmoUpdate, &QPlainTextEdit::appendPlainText);
    connect(&updater_, &ProgramUpdater::changed, this, &TOrvaneUpdater::Refresh);
    connect(&updater_, &ProgramUpdater::progress, this, &TOrvaneUpdater::ShowProgress);
    updater_.ShowMessage = [](const QString& text) { ShowMessageBox(text, MessageIcon::Warning); };
    updater_.StartProgram = [](const QString& program, const QStringList& args) { return StartProcess(program, args); };
    // The restart ends the program without its close question and shut-down steps.
    updater_.EndProgram = [] { QCoreApplication::quit(); };

    // 1. Creation: the timer off, the version information, the host's addresses.
    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    // The timer is only prepared here; showEvent() starts it, so a window that has not been shown
    // does not tick.
    tmrUpdate.setInterval(1000);
    connect(&tmrUpdate, &QTimer::timeout, this, &TOrvaneUpdater::tmrUpdateTimer);
    // Has to follow the creation of the labels and buttons, which it and Refresh() write to.
    // DecoderSwitchStates is still unset at this point, so the switches label is filled when the
    // window is shown.
    FillVersionInfo();
    mmoUpdate->appendPlainText(QStringLiteral("Your IP Addresses:"));
    for (const QString& address : GetLocalIPAddresses())
        mmoUpdate->appendPlainText(address);
    installing_ = CmdLineHasSwitch(QStringLiteral("INSTALLING"), arguments_);
    // The zero timer lets the constructor return first. The factory can then set the object name
    // and DecoderSwitchStates before showEvent() reads them.
    if (installing_)
        QTimer::singleShot(0, this, [this] { show(); });
}

// Runs at creation and again at each show, so it must stay repeatable.
void TOrvaneUpdater::FillVersionInfo()
{
    QStringList listing;
    LoadVersionInfo(listing);
    labApplicationName->setText(VersionItem(listing, QStringLiteral("Product Name")));
    labApplicationTItle->setText(VersionItem(listing, QStringLiteral("Description")));
    QString exe = VersionItem(listing, QStringLiteral("Original File Name"));
    // Without an original file name in the version information, the running program's own file
    // name is used.
    if (exe.isEmpty())
        exe = QFileInfo(ProgramFilePath()).fileName();
    labApplicationExe->setText(exe);
    labDeveloper->setText(VersionItem(listing, QStringLiteral("Company Name")));
    labCopyright->setText(VersionItem(listing, QStringLiteral("Copyright")));
    if (DecoderSwitchStates)
        labDecoderSwitches->setText(DecoderSwitchStates());
    const QString version = VersionItem(listing, QStringLiteral("File Version")).trimmed();
    // Taken only while the updater has no version yet, so later calls leave a value it already
    // holds untouched.
    if (updater_.currentversion.isEmpty())
        updater_.currentversion = version;
    updater_.ExecutableName = exe.trimmed();
    setWindowTitle(QStringLiteral("About: ") + labApplicationName->text() + QStringLiteral(" version ") +
                   updater_.currentversion);
    Refresh();
}

// Derives everything from the updater's present state and keeps none of its own, so it may run at
// any time after the controls exist.
void TOrvaneUpdater::Refresh()
{
    btnDownloadUpdate->setEnabled(updater_.DownloadEnabled());
    btnInstallUpdate->setEnabled(updater_.InstallEnabled());
    const QString text = updater_.VersionText();
    const bool newer = updater_.State() == ProgramUpdater::VersionState::NewVersion;
    // The updater's own text goes first, red for a newer version and black otherwise. While it is
    // empty, the plain current version is shown and the colour is reset.
    if (!text.isEmpty()) {
        labApplicationVersion->setText(text);
        labApplicationVersion->setStyleSheet(newer ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    } else {
        labApplicationVersion->setText(updater_.currentversion);
        labApplicationVersion->setStyleSheet(QString());
    }
    btnDownloadUpdate->setStyleSheet(newer && updater_.DownloadEnabled() ? QStringLiteral("color: green") : QString());
    if (newer && isVisible() && btnDownloadUpdate->isEnabled())
        btnDownloadUpdate->setFocus();
    // Comes after the download button's turn, so when both buttons are enabled the focus ends on
    // the install. A hidden window moves no focus.
    if (updater_.InstallEnabled() && isVisible())
        btnInstallUpdate->setFocus();
}

void TOrvaneUpdater::ShowProgress(const QString& text)
{
    // Download progress goes straight to the label and is remembered as "BodyReceived", which
    // keeps the timer from overwriting it. Other texts are only stored and appear at the next
    // tick, up to a second later.
    if (text.startsWith(QStringLiteral("Downloading Update:")))
        labConnectionState->setText(text);
    connectionState_ = text.startsWith(QStringLiteral("Downloading Update:")) ? QStringLiteral("BodyReceived") : text;
}

// An empty state is shown as "Ready". Short texts are padded to 19 characters, so "Ready" gets 14
// blanks, while longer ones are not cut.
void TOrvaneUpdater::tmrUpdateTimer()
{
    const QString state = connectionState_.isEmpty() ? QStringLiteral("Ready") : connectionState_;
    // While the body arrives the label shows the download's progress.
    if (state != QLatin1String("BodyReceived"))
        labConnectionState->setText(state.leftJustified(19, QLatin1Char(' ')));
}

void TOrvaneUpdater::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // 2. Showing (a window that stays on top): to the front, the labels and caption again, the
    // install 5 s after an "INSTALLING" start.
    raise();
    activateWindow();
    // Repeated here because the decoder's switches may have changed since the last show.
    FillVersionInfo();
    if (installing_) {
        // Cleared before the delay starts, so hiding and showing the window again within the 5
        // seconds does not schedule a second install.
        installing_ = false;
        QTimer::singleShot(5000, this, [this] {
            if (CmdLineHasSwitch(QStringLiteral("INSTALLING"), arguments_))
                updater_.ContinueInstall();
        });
    }
    tmrUpdate.start();
}

void TOrvaneUpdater::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    FormDblClick();
}

// Puts the screen's logical DPI into the title for one second and then restores the caption read
// beforehand.
void TOrvaneUpdater::FormDblClick()
{
    const QString caption = windowTitle();
    setWindowTitle(QStringLiteral("Form Pixels Per Inch: ") + QString::number(logicalDpiX()));
    QPointer<TOrvaneUpdater> self(this);
    QTimer::singleShot(1000, this, [self, caption] {
        if (self)
            self->setWindowTitle(caption);
    });
}

TOrvaneUpdater* FindUpdaterWindow(TfrmMain& main)
{
    // Null when there is no window set, when it finds no such window, or when the window found is
    // of another type.
    return main.Windows_ ? qobject_cast<TOrvaneUpdater*>(main.Windows_->Find(QStringLiteral("OrvaneUpdater")))
                         : nullptr;
}

// Shows an existing window but does not make one; false tells the caller that there is none.
// raise() and activateWindow() matter when the window is already visible, because show() then
// triggers no showEvent().
bool ShowUpdaterWindow(TfrmMain& main)
{
    TOrvaneUpdater* window = FindUpdaterWindow(main);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void InstallUpdaterWindow(TfrmMain& main)
{
    // The factory is registered through a static call and may outlive the main window, so it and
    // the update step hold a guarded pointer and test it before use.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(UpdaterWindowClass, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        // The main window's HTTPS helper (the entry-list download's), else one of the window's own.
        auto* http = owner->findChild<HttpsDownloader*>(QStringLiteral("HttpsDownloader"));
        QObject* httpOwner = nullptr;
        if (!http) {
            // The downloader has to exist before the window, whose constructor takes it by
            // reference, so it gets its parent only afterwards. As a child it is deleted after the
            // window's members, hence after the updater that uses it.
            http = new HttpsDownloader;
            httpOwner = http;
        }
        auto* window = new TOrvaneUpdater(*http, owner->Arguments(), parent);
        // The decoder is looked up at each call, so the label follows a decoder that is made or
        // removed later and reads "N/A" without one.
        window->DecoderSwitchStates = [owner] {
            TTallyrig* decoder = owner ? owner->Decoder() : nullptr;
            return decoder ? TallyrigSwitchStates(decoder->Switches) : QStringLiteral("N/A");
        };
        if (httpOwner)
            httpOwner->setParent(window);
        window->setObjectName(entry.ObjectName);
        return MadeWindow{window, window};
    });

    // `announce` is called only when a check ends with an update needed. Without an updater window
    // no check starts, and the caller hears nothing.
    main.steps.checkForUpdate = [owner](std::function<void(const MainWindowSteps::UpdateNotice&)> announce) {
        if (!owner)
            return;
        TOrvaneUpdater* window = FindUpdaterWindow(*owner);
        if (!window)
            return;
        // The check may end after the window has gone, so the callback tests this pointer and
        // fetches the updater through it instead of keeping the reference below.
        QPointer<TOrvaneUpdater> guard(window);
        ProgramUpdater& updater = window->Updater();
        updater.CheckUpdate([guard, announce] {
            if (!guard)
                return;
            const ProgramUpdater& done = guard->Updater();
            if (!done.NeedUpdate())
                return;
            MainWindowSteps::UpdateNotice notice;
            // An update whose date is missing or unreadable is still announced, with "unknown" in
            // place of the date.
            notice.Date = done.updatedate.isValid() ? QLocale().toString(done.updatedate, QLocale::ShortFormat)
                                                    : QStringLiteral("unknown");
            notice.UpdateVersion = done.updateversion;
            notice.CurrentVersion = done.currentversion;
            announce(notice);
        });
    };
}
