/*
 * Puts the session status model on screen as a two-row grid and a coloured flag picture, and
 * passes clicks on the grid back to the model. Text flows from the model through Show() into the
 * grid items and the picture, which repaint when something has changed. No colours are stored in
 * the grid items: the delegate works them out from column and text while it paints. A click
 * changes the model first and then goes through Refreshed(), so the widgets show the new state
 * without waiting for the display loop.
 */
#include "app/statuspanel.h"

#include "app/core/statuspanelmodel.h"
#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <exception>

namespace {

// Paints a status cell in its column's colours with the text centred (sgdSessionStatusDrawCell).
class StatusCellDelegate : public QStyledItemDelegate
{
public:
    StatusCellDelegate(std::function<void(const QString&)> caption, QObject* parent)
        : QStyledItemDelegate(parent), caption_(std::move(caption))
    {
    }

    // Exceptions stop here and become a caption text, because Qt does not support exceptions
    // passing through its event handling.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        try {
            const QString text = index.data(Qt::DisplayRole).toString();
            // The text colour is derived from this background, so a change to the column colours
            // needs no second table for the text.
            const uint32_t background = StatusCellBackground(index.column(), text);
            painter->save();
            painter->fillRect(option.rect, ColourToQColor(background));
            painter->setPen(ColourToQColor(StatusTextColour(background)));
            painter->setFont(option.font);
            painter->drawText(option.rect, Qt::AlignCenter, text);
            painter->restore();
        } catch (const std::exception&) {
            Report(option.rect, index);
        } catch (...) {
            Report(option.rect, index);
        }
    }

private:
    void Report(const QRect& r, const QModelIndex& index) const
    {
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to report the edge
        // just outside: a cell with left 10 and width 50 has right() 59 and is reported as 60.
        if (caption_)
            caption_(QStringLiteral("DrawCell error: [%1,%2 RECT(%3,%4,%5,%6)")
                         .arg(index.column())
                         .arg(index.row())
                         .arg(r.left())
                         .arg(r.top())
                         .arg(r.right() + 1)
                         .arg(r.bottom() + 1));
    }

    std::function<void(const QString&)> caption_;
};

} // namespace

PitStatusImage::PitStatusImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgPitStatus"));
}

void PitStatusImage::SetFlag(const QString& word, uint32_t background)
{
    // An unchanged word and colour cause no repaint, which matters because the display loop sets
    // them after every refresh.
    if (word == word_ && background == background_)
        return;
    word_ = word;
    background_ = background;
    update();
}

void PitStatusImage::SetNotice(const QString& notice, const QString& detail)
{
    // The tip is set before the early return, since the detail may change while the notice stays
    // the same. An empty notice also clears the tip.
    setToolTip(notice.isEmpty() ? QString() : detail);
    if (notice == notice_)
        return;
    notice_ = notice;
    update();
}

namespace {

// `font` made smaller where `text` is wider than `room` pixels, never cut.
QFont FittedStatusFont(QFont font, const QString& text, int room)
{
    // The point size shrinks in proportion to the excess width: 12 pt text that is 200 pixels wide
    // gets 9 pt in a room of 150. The floor of 1.0 keeps the size positive, as setPointSizeF
    // requires, and a room of zero or less leaves the font as it is.
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (room > 0 && wide > room)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * room / wide));
    return font;
}

} // namespace

void PitStatusImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColourToQColor(background_));
    // The notice takes the lower part, the word the rest.
    QRect area = rect();
    if (!notice_.isEmpty()) {
        QRect band = area;
        // The band starts at 11/20 of the height: in a picture 100 pixels high it covers rows 55
        // to 99 and the word keeps rows 0 to 54.
        band.setTop(area.top() + area.height() * 11 / 20);
        area.setBottom(band.top() - 1);
        painter.fillRect(band, ColourToQColor(StatusColour::Red));
        painter.setFont(FittedStatusFont(font(), notice_, width() - 4));
        painter.setPen(ColourToQColor(StatusTextColour(StatusColour::Red)));
        painter.drawText(band, Qt::AlignCenter, notice_);
    }
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    // A word wider than the picture ("[REPLAY] CHECKERED") is drawn smaller, never cut.
    font = FittedStatusFont(font, word_, width() - 4);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(ColourToQColor(StatusTextColour(background_)));
    // Centred across, at least at the left edge; centred down by the height of a full-size text.
    const int left = qMax(0, (width() - metrics.horizontalAdvance(word_)) / 2);
    const int top = area.top() + (area.height() - metrics.boundingRect(QStringLiteral("Not Available")).height()) / 2;
    // drawText at a point takes the baseline, not the top edge, hence the added ascent.
    painter.drawText(left, top + metrics.ascent(), word_);
}

StatusPanelView::StatusPanelView(StatusPanelModel& model, QTableWidget& grid, PitStatusImage& image, QObject* parent)
    : QObject(parent), model_(model), grid_(grid), image_(image)
{
    // setItemDelegate takes no ownership, so the grid is made the delegate's parent and deletes
    // it. The hook is looked up when a paint fails, so it may be set after construction.
    grid_.setItemDelegate(new StatusCellDelegate(
        [this](const QString& text) {
            if (hooks.caption)
                hooks.caption(text);
        },
        &grid_));
    grid_.setSelectionMode(QAbstractItemView::NoSelection);
    grid_.setFocusPolicy(Qt::NoFocus);
    grid_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first click of a double-click arrives here too, so TitleClick has already run on the
    // column when SetSessionDuration is called.
    connect(&grid_, &QTableWidget::cellClicked, this, [this](int, int column) {
        model_.TitleClick(column);
        Refreshed();
    });
    connect(&grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        model_.SetSessionDuration(column);
        Refreshed();
    });
}

// The grid must already have its two rows and all the model's columns, because this only fills
// cells. Items are made on the first pass and afterwards written only where the text differs,
// which spares needless repaints.
void StatusPanelView::Show()
{
    for (int column = 0; column < StatusPanelModel::Columns; ++column) {
        for (int row = 0; row < 2; ++row) {
            const QString& text = row == 0 ? model_.Title(column) : model_.Value(column);
            QTableWidgetItem* item = grid_.item(row, column);
            if (!item) {
                item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                grid_.setItem(row, column, item);
            } else if (item->text() != text) {
                item->setText(text);
            }
        }
    }
    image_.SetFlag(model_.FlagWord(), model_.FlagBackground());
    image_.SetNotice(model_.Notice(), model_.NoticeDetail());
}

// With a hook set, calling Show() is left to the hook; without one the widgets are filled from the
// model as it stands.
void StatusPanelView::Refreshed()
{
    if (hooks.refresh)
        hooks.refresh();
    else
        Show();
}
