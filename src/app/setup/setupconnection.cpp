// The connection group of the settings dialog's General tab: the timing server's address (with
// the recent list of "ServerAddress.txt") and port, the local address, the session filter and
// "Reset Input".

#include "app/setup/setupdialog.h"

#include "app/setup/core/serveraddresses.h"
#include "app/setup/core/setupvalues.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

QString RecentAddressesPath(const SetupServices& services)
{
    // DataFolder serves when the caller supplied no folder function.
    const QString folder = services.dataFolder ? services.dataFolder() : DataFolder;
    return QDir(folder).filePath(QString::fromLatin1(RecentAddressesFileName));
}

QStringList ComboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Refilling a combo box replaces its edit text, so what the user has typed is saved and put back.
// The signals are blocked so that this passes unnoticed by the connected handlers.
void SetComboItems(QComboBox& combo, const QStringList& items)
{
    const QSignalBlocker blocker(&combo);
    const QString text = combo.currentText();
    combo.clear();
    combo.addItems(items);
    combo.setEditText(text);
}

} // namespace

void TfrmSetup::LoadRecentAddresses()
{
    QString error;
    if (const std::optional<QStringList> items = ReadRecentAddresses(RecentAddressesPath(services_), &error))
        SetComboItems(*edtAddress_, *items);
    // Said once per run of the dialog, not at every refresh.
    if (!error.isEmpty() && !recentAddressesRefused_) {
        // Set before the box opens, so that a refresh arriving while it is shown does not open
        // another.
        recentAddressesRefused_ = true;
        ShowMessageBox(error, MessageIcon::Warning);
    }
}

// Fills the server even when it returns false, so callers must check the result before using it.
// An empty address returns before either field is marked.
bool TfrmSetup::ReadServer(SetupServer& server)
{
    server.Address = edtAddress_->currentText().trimmed();
    QLineEdit* port = edits_.value(QStringLiteral("edtPort"));
    server.Port = port->text().trimmed();
    if (server.Address.isEmpty())
        return false;
    // trimmed() has already removed line breaks at the ends, so this catches those inside the
    // text. Both checks run before the return, so two bad fields are marked together.
    const bool addressOk = IsServerAddress(server.Address) && !HoldsLineBreak(server.Address);
    const bool portOk = ReadServerPort(server.Port).has_value();
    QPalette palette = edtAddress_->palette();
    // An accepted address takes the dialog's own base colour, which clears the mark of an earlier
    // refusal.
    palette.setColor(QPalette::Base, addressOk ? QWidget::palette().color(QPalette::Base) : RefusedColour());
    edtAddress_->setPalette(palette);
    MarkField(port, portOk);
    return addressOk && portOk;
}

// The combo box holds the current list; the updated one goes to both the box and the file, which
// keeps them alike.
void TfrmSetup::RememberAddress(const QString& address)
{
    const QStringList items = UpdateRecentAddresses(ComboItems(*edtAddress_), address);
    SetComboItems(*edtAddress_, items);
    WriteRecentAddresses(RecentAddressesPath(services_), items);
}

void TfrmSetup::UpdateConnectionSettings()
{
    SetupServer typed;
    if (!ReadServer(typed))
        return;
    // Without an input thread the boxes have no effect (Apply still keeps the list).
    if (!services_.server)
        return;
    const std::optional<SetupServer> server = services_.server();
    if (!server)
        return;
    // The server is changed only when address or port differs, so applying the same values again
    // does not trigger a change. The address is remembered in either case.
    if (server->Address != typed.Address || server->Port != typed.Port) {
        if (services_.changeServer)
            services_.changeServer(typed);
    }
    RememberAddress(typed.Address);
    const QSignalBlocker blocker(edtAddress_);
    // SetComboItems has put back the text as typed, so the trimmed address is set afterwards.
    edtAddress_->setEditText(typed.Address);
}

void TfrmSetup::SessionFilterEdited(const QString& text)
{
    // The filter is passed on trimmed and in capitals, " prac " as "PRAC", while the field keeps
    // the text as typed.
    if (services_.setSessionFilter)
        services_.setSessionFilter(text.trimmed().toUpper());
}
