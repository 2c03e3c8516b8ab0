/*
 * Lets the user edit a chart's titles and its list of series in a dialog. The dialog works on its
 * own copy of the edits, which Fill writes to the table and Read takes back from it. Changes to
 * the order or number of rows must call Read first and Fill afterwards, so that typed values
 * survive. The caller gets the edited copy only when the dialog is accepted.
 */
#include "reports/graphs/charteditor.h"

#include "ui/pickdialogs.h"
#include "ui/windowplacement.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are the table's column indexes, and kColumns, being last, is their count.
enum Column { kShow, kTitle, kColour, kWidth, kColumns };

} // namespace

ChartEditorDialog::ChartEditorDialog(const ChartEdits& edits, QWidget* parent) : QDialog(parent), edits_(edits)
{
    setObjectName(QStringLiteral("ChartEditor"));
    setWindowTitle(QStringLiteral("Chart Editor"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* names[] = {"edtTitle", "edtSubTitle", "edtLeftTitle", "edtBottomTitle"};
    const char* captions[] = {"Title", "Sub Title", "Left Axis", "Bottom Axis"};
    // The three lists share one order, and Read relies on the same order when it takes the texts
    // back.
    const QString texts[] = {edits.Title, edits.SubTitle, edits.LeftTitle, edits.BottomTitle};
    for (int i = 0; i < 4; ++i) {
        titles_[i] = new QLineEdit(texts[i], this);
        titles_[i]->setObjectName(QLatin1String(names[i]));
        form->addRow(QLatin1String(captions[i]), titles_[i]);
    }
    layout->addLayout(form);

    grid_ = new QTableWidget(0, kColumns, this);
    grid_->setObjectName(QStringLiteral("grdSeries"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Show"), QStringLiteral("Series"), QStringLiteral("Colour"), QStringLiteral("Width")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    // The colour cell cannot be typed into; a click on it opens the colour picker instead.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == kColour)
            PickRowColour(row);
    });
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* caption, auto handler) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter in a title field could
        // then press Up or Delete.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    button("btnUp", "Up", [this] { MoveSelected(true); });
    button("btnDown", "Down", [this] { MoveSelected(false); });
    button("btnDelete", "Delete", [this] { DeleteSelected(); });
    buttons->addStretch();
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    resize(420, 360);
    Fill();
}

void ChartEditorDialog::Fill()
{
    // Rows are matched to edits_.Rows by index, so table row 2 is always edits_.Rows[2] after a
    // fill. The table owns the items and deletes the ones replaced here.
    grid_->setRowCount(int(edits_.Rows.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const ChartEditRow& edit = edits_.Rows[size_t(row)];
        auto* show = new QTableWidgetItem;
        // No editable flag: the box can be ticked, but no text can be typed beside it.
        show->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        show->setCheckState(edit.Visible ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, kShow, show);
        grid_->setItem(row, kTitle, new QTableWidgetItem(edit.Title));
        auto* colour = new QTableWidgetItem;
        colour->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        colour->setBackground(edit.Colour);
        grid_->setItem(row, kColour, colour);
        auto* width = new QTableWidgetItem;
        // Stored as a number rather than a text, so Qt offers a number editor for the cell.
        width->setData(Qt::EditRole, edit.Width);
        grid_->setItem(row, kWidth, width);
    }
}

void ChartEditorDialog::Read()
{
    // The second bound guards the index into edits_.Rows should the table ever hold more rows than
    // the copy.
    for (int row = 0; row < grid_->rowCount() && size_t(row) < edits_.Rows.size(); ++row) {
        ChartEditRow& edit = edits_.Rows[size_t(row)];
        // The colour is not read back here, because PickRowColour writes it straight into the
        // copy.
        edit.Visible = grid_->item(row, kShow)->checkState() == Qt::Checked;
        edit.Title = grid_->item(row, kTitle)->text();
        bool ok = false;
        const int width = grid_->item(row, kWidth)->data(Qt::EditRole).toInt(&ok);
        // A width that is not a number or is below 1 is ignored: 0 typed over 3 leaves 3.
        if (ok && width >= 1)
            edit.Width = width;
    }
    QString* texts[] = {&edits_.Title, &edits_.SubTitle, &edits_.LeftTitle, &edits_.BottomTitle};
    for (int i = 0; i < 4; ++i)
        *texts[i] = titles_[i]->text();
}

ChartEdits ChartEditorDialog::Result()
{
    // Values typed since the last Read exist only in the widgets, so they are collected before the
    // copy is returned.
    Read();
    return edits_;
}

void ChartEditorDialog::MoveSelected(bool up)
{
    const int row = grid_->currentRow();
    const int other = up ? row - 1 : row + 1;
    // Nothing happens without a current row (-1) or at the ends: Up on row 0 gives -1, and Down on
    // the last row gives the row count.
    if (row < 0 || other < 0 || other >= grid_->rowCount())
        return;
    // Without this, Fill would overwrite the typed values with the older ones in the copy.
    Read();
    std::swap(edits_.Rows[size_t(row)], edits_.Rows[size_t(other)]);
    Fill();
    // The selection follows the moved series, so that pressing the button again moves the same one
    // further.
    grid_->setCurrentCell(other, kTitle);
}

void ChartEditorDialog::DeleteSelected()
{
    const int row = grid_->currentRow();
    if (row < 0 || row >= grid_->rowCount())
        return;
    // Read has to run while table rows and copy still match; after the erase each later row would
    // be read into its neighbour.
    Read();
    edits_.Rows.erase(edits_.Rows.begin() + row);
    Fill();
    // The row that moved up is selected, or the new last one: deleting row 3 of four leaves three
    // rows and selects row 2. An emptied list selects nothing.
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(std::min(row, grid_->rowCount() - 1), kTitle);
}

void ChartEditorDialog::PickRowColour(int row)
{
    if (row < 0 || size_t(row) >= edits_.Rows.size())
        return;
    Read();
    // A cancelled picker gives no value and leaves the colour as it was. Only this one cell
    // changes, so no Fill is needed.
    if (const std::optional<QColor> colour = PickColour(edits_.Rows[size_t(row)].Colour, this)) {
        edits_.Rows[size_t(row)].Colour = *colour;
        grid_->item(row, kColour)->setBackground(*colour);
    }
}

std::optional<ChartEdits> RunChartEditor(const ChartEdits& edits, QWidget* parent, const QString& caption)
{
    ChartEditorDialog dialog(edits, parent);
    dialog.setWindowTitle(caption);
    RaiseAsQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The fields can still be read after exec returns, since the dialog is a local object that
    // lives until this function ends.
    return dialog.Result();
}
