#pragma once

// The output of a report whose content is one data-aware grid (the time cards, the stint
// reports): print, CSV, clipboard text, image and font, each of the grid and its model.

#include "app/analysiswindowframe.h"

#include <functional>

class DBGrid;
class QAbstractItemModel;

class ReportGridOutput : public AnalysisOutput
{
public:
    // `showMinutes` (the main window's "m:ss.nnn") and `digits` (the session's time digits) are
    // read at each output; `hasRows` unset: always.
    ReportGridOutput(DBGrid* grid, QAbstractItemModel* model, std::function<bool()> showMinutes,
                     std::function<int()> digits, std::function<bool()> hasRows = {});

    QWidget* Widget() override;
    void Print(PrintCanvas& canvas, const QString& title, int top) override;
    // Nothing is written (and nothing fails) while `hasRows` says there is no table.
    bool SaveCsv(const QString& fileName, QString* error) override;
    QString ClipboardText() override;
    QImage Image() override;
    QFont ContentFont() const override;
    void SetContentFont(const QFont& font) override;

private:
    DBGrid* grid_;
    QAbstractItemModel* model_;
    std::function<bool()> showMinutes_;
    std::function<int()> digits_;
    std::function<bool()> hasRows_;
};
