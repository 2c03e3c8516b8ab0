#pragma once

// The "CSV Importer" window (TfrmCSVImporter, object name "frmCSVImporter"): a report file chosen
// with Process File is read and shown; no report type is recognised, so the file is never applied
// and Apply stays disabled.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmMain;
class TimingServerConnection;

// The folder of the last file chosen in the importer, with its trailing separator.
extern QString ImportFolder;

struct CsvImporterServices
{
    // The live feed is connected, and the command that drops it ("Connect T&&S" unchecked).
    std::function<bool()> connected;
    std::function<void()> disconnect;
};

// The services over the program's connection to the timing server (looked up at each use): its
// open socket, and its Disconnect (which ends an open connection whatever the item's state).
CsvImporterServices CsvImporterConnection(std::function<TimingServerConnection*()> connection);

class TfrmCSVImporter : public QDialog
{
    Q_OBJECT

public:
    TfrmCSVImporter(CsvImporterServices services, QWidget* parent);

    // Where the file dialog starts while no file was chosen here yet.
    void SetStartFolder(const QString& folder) { startFolder_ = folder; }
    // Process File.
    void ProcessUnicode();

    QLineEdit* edtFilename = nullptr;
    QPushButton* btnProcess = nullptr;
    QPlainTextEdit* mmoOutput = nullptr;
    QLabel* labSessionCode = nullptr;
    QCheckBox* cbxCrossings = nullptr;
    QCheckBox* cbxSections = nullptr;
    QCheckBox* cbxPitStops = nullptr;
    QCheckBox* cbxLaps = nullptr;
    QCheckBox* cbxRaceRank = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CsvImporterServices services_;
    QString startFolder_;
};

// Registers the importer's factory and lets File > Import run it with its start folder.
void InstallCsvImporter(TfrmMain& main);
