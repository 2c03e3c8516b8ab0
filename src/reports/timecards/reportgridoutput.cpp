#include "reports/timecards/reportgridoutput.h"

#include "ui/dbgrid.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"

#include <QHeaderView>

#include <utility>

ReportGridOutput::ReportGridOutput(DBGrid* grid, QAbstractItemModel* model, std::function<bool()> showMinutes,
                                   std::function<int()> digits, std::function<bool()> hasRows)
    : grid_(grid), model_(model), showMinutes_(std::move(showMinutes)), digits_(std::move(digits)),
      hasRows_(std::move(hasRows))
{
}

QWidget* ReportGridOutput::Widget()
{
    return grid_;
}

void ReportGridOutput::Print(PrintCanvas& canvas, const QString& title, int top)
{
    PrintDBGrid(canvas, grid_, title, top, 0, showMinutes_(), digits_(), false);
}

bool ReportGridOutput::SaveCsv(const QString& fileName, QString* error)
{
    if (hasRows_ && !hasRows_())
        return true;
    return ExportDataSetToCsv(model_, fileName, error);
}

QString ReportGridOutput::ClipboardText()
{
    return DBGridText(*grid_, showMinutes_(), digits_());
}

QImage ReportGridOutput::Image()
{
    return grid_->grab().toImage();
}

QFont ReportGridOutput::ContentFont() const
{
    return grid_->font();
}

void ReportGridOutput::SetContentFont(const QFont& font)
{
    grid_->setFont(font);
    grid_->horizontalHeader()->setFont(font);
}
