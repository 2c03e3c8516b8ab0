#pragma once

// The session status panel's widgets over the StatusPanelModel (app/core/statuspanelmodel.h): the
// two-row grid sgdSessionStatus above the results and, beside it, the picture imgPitStatus with the
// flag word on the flag's colour.
//
// Show() copies the model's titles and values into the grid and the flag word into the picture;
// the display loop runs it after every refresh of the model. The grid's cells are painted in the
// colours of their column (sgdSessionStatusDrawCell): a cell that fails to paint puts
// "DrawCell error: [c,r RECT(l,t,r,b)" into the main window's caption. A click on a column switches
// what it shows, a double-click runs the column's correction dialogs; both refresh at once.

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QTableWidget;
class StatusPanelModel;

// The flag word drawn over the whole picture in the flag's colour, centred.
class PitStatusImage : public QWidget
{
    Q_OBJECT

public:
    explicit PitStatusImage(QWidget* parent = nullptr);

    void SetFlag(const QString& word, uint32_t background);
    const QString& Word() const { return word_; }
    uint32_t Background() const { return background_; }
    // A notice drawn in white on red under the flag word (empty: none), with `detail` as the
    // picture's tip.
    void SetNotice(const QString& notice, const QString& detail);
    const QString& Notice() const { return notice_; }

    // A double click (changeTrackStatus) does nothing.

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    QString word_;
    uint32_t background_ = 0xFFFFFF;
    QString notice_;
};

class StatusPanelView : public QObject
{
    Q_OBJECT

public:
    // All outlive the view.
    StatusPanelView(StatusPanelModel& model, QTableWidget& grid, PitStatusImage& image, QObject* parent = nullptr);

    // The model's titles, values and flag word onto the widgets.
    void Show();

    struct Hooks
    {
        // The main window's caption (a failed cell paint).
        std::function<void(const QString& text)> caption;
        // Runs the model's refresh and Show() again after a click or a correction.
        std::function<void()> refresh;
    };
    Hooks hooks;

private:
    // The model refreshed and shown after a click or a correction.
    void Refreshed();

    StatusPanelModel& model_;
    QTableWidget& grid_;
    PitStatusImage& image_;
};
