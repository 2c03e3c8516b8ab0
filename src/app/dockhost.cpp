#include "app/dockhost.h"

#include "app/core/windowrules.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/formsettings.h"
#include "ui/screeninfo.h"

#include <QCloseEvent>
#include <QTabWidget>

namespace {

const QString HostSection = QStringLiteral("frmDockHost");
const QString VisibleKey = QStringLiteral("Visible");

} // namespace

TfrmDockHost::TfrmDockHost(QWidget* mainWindow, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags | Qt::WindowStaysOnTopHint), mainWindow_(mainWindow)
{
    setObjectName(HostSection);
    setWindowTitle(QStringLiteral("Corvalo"));
    QFont hostFont(QStringLiteral("Tahoma"));
    hostFont.setPixelSize(11);
    setFont(hostFont);
    pgPageControl = new QTabWidget(this);
    pgPageControl->setObjectName(DockSiteName::Host);
    pgPageControl->setTabPosition(QTabWidget::South);
    pgPageControl->setUsesScrollButtons(false);
    setCentralWidget(pgPageControl);
    resize(635, 337);
}

TfrmDockHost::~TfrmDockHost()
{
    if (!SavePlacementOnDestroy)
        return;
    // A direct ini object: the placement reaches the file even when nothing else is saved.
    IniFile ini(SettingsFile(QStringLiteral(".ini")), IniFile::Mode::Direct);
    SaveFormSettingsToIniFile(this, ini, true, false);
}

void TfrmDockHost::FormCreate()
{
    const IniFile ini(ProgramSettingsToRead());
    LoadFormSettings(this, ini, true, false);
    KeepFormOnDesktop(this);
    setVisible(ini.ReadBool(HostSection, VisibleKey, isVisible()));
}

void TfrmDockHost::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    ini.WriteBool(HostSection, VisibleKey, true);
    ini.UpdateFile();
    KeepFormOnDesktop(this);
}

void TfrmDockHost::closeEvent(QCloseEvent* event)
{
    // The main window closed first: the program is ending and closes every window still open.
    // That is no close of the user's: the host comes back at the next start as it shows now, and
    // its placement is written when it goes.
    if (!mainWindow_ || !mainWindow_->isVisible()) {
        event->accept();
        return;
    }
    // Closing hides the host; it stays hidden at the next start.
    IniFile ini(ProgramSettingsToRead());
    SaveFormSettings(this, ini, true, false);
    ini.WriteBool(HostSection, VisibleKey, false);
    ini.UpdateFile();
    event->accept();
}

void TfrmDockHost::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (mainWindow_ && mainWindow_->isVisible())
        mainWindow_->activateWindow();
}

void TfrmDockHost::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QRect workArea = ScreenInfo::MonitorAt(frameGeometry().center()).WorkArea;
    const int maximum = MaximumWindowHeight(workArea.height());
    if (!workArea.isEmpty() && maximumHeight() != maximum)
        setMaximumHeight(maximum);
}
