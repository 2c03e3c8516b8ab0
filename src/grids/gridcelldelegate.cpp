#include "grids/gridcelldelegate.h"

#include "ui/uicolours.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

// Texts kept per face: more than a grid shows at once, few enough to stay small. A full face is
// emptied and fills again.
constexpr qsizetype kKeptTexts = 16384;

} // namespace

GridCellDelegate::GridCellDelegate(GridKind grid, QObject* parent, int firstRow)
    : QStyledItemDelegate(parent), grid_(grid), firstRow_(firstRow)
{
}

GridCellDelegate::~GridCellDelegate() = default;

GridCellDelegate::Face& GridCellDelegate::FaceOf(const QFont& base, const GridCellStyle& style) const
{
    if (base != base_ || base.resolveMask() != base_.resolveMask()) {
        faces_.clear();
        base_ = base;
    }
    for (const std::unique_ptr<Face>& face : faces_)
        if (face->grow == style.FontGrow && face->bold == style.Bold && face->italic == style.Italic)
            return *face;
    auto face = std::make_unique<Face>();
    face->grow = style.FontGrow;
    face->bold = style.Bold;
    face->italic = style.Italic;
    QFont font = base;
    if (style.FontGrow != 0) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(std::max(1.0, font.pointSizeF() + style.FontGrow));
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() + style.FontGrow * 4 / 3));
    }
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    face->font = font;
    face->metrics = QFontMetrics(font);
    face->ascentOffset = face->metrics.ascent() - QFontMetricsF(font).ascent();
    faces_.push_back(std::move(face));
    return *faces_.back();
}

const GridCellDelegate::Face::Text& GridCellDelegate::TextOf(Face& face, const QString& text)
{
    auto found = face.texts.constFind(text);
    if (found != face.texts.constEnd())
        return *found;
    if (face.texts.size() >= kKeptTexts)
        face.texts.clear();
    Face::Text laid;
    laid.layout.setText(text);
    laid.layout.setTextFormat(Qt::PlainText);
    laid.layout.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.layout.prepare(QTransform(), face.font);
    laid.width = face.metrics.horizontalAdvance(text);
    return *face.texts.insert(text, std::move(laid));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant data = index.data(CellStyleRole);
    if (data.metaType() != QMetaType::fromType<GridCellStyle>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const GridCellStyle& style = *static_cast<const GridCellStyle*>(data.constData());
    const QRect cell = option.rect;
    // Edges as the captions and the placement rules count them: right and bottom exclusive.
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.right() + 1;
    const int bottom = cell.bottom() + 1;
    if (style.Failed) {
        if (failureCaption_)
            failureCaption_(
                DrawCellErrorCaption(grid_, index.column(), index.row() + firstRow_, left, top, right, bottom));
        return;
    }
    if (cell.isEmpty())
        return;

    painter->fillRect(cell, style.Background < 0 ? option.palette.color(QPalette::Base)
                                                 : ColourToQColor(static_cast<uint32_t>(style.Background)));
    // A picture cell ("Make", "Engine") shows its picture centred instead of a text.
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.typeId() == QMetaType::QImage) {
        const QImage image = picture.value<QImage>();
        const QPoint at(left + (right - left - image.width()) / 2, top + (bottom - top - image.height()) / 2);
        const bool clip = !cell.contains(QRect(at, image.size()));
        if (clip) {
            painter->save();
            painter->setClipRect(cell, Qt::IntersectClip);
        }
        painter->drawImage(at, image);
        if (clip)
            painter->restore();
    }
    const QPen pen = painter->pen();
    if (!style.Text.isEmpty()) {
        Face& face = FaceOf(option.font, style);
        const Face::Text& text = TextOf(face, style.Text);
        const int x = CellTextLeft(style, left, right, text.width);
        const int y = CellTextTop(style, top, bottom, face.metrics.height());
        // Only a text that does not fit is clipped to its cell.
        const bool clip = x < left || x + text.width > right || y < top || y + face.metrics.height() > bottom;
        const QFont font = painter->font();
        if (clip) {
            painter->save();
            painter->setClipRect(cell, Qt::IntersectClip);
        }
        painter->setFont(face.font);
        painter->setPen(style.TextColour < 0 ? option.palette.color(QPalette::Text)
                                             : ColourToQColor(static_cast<uint32_t>(style.TextColour)));
        painter->drawStaticText(QPointF(x, y + face.ascentOffset), text.layout);
        if (clip)
            painter->restore();
        else
            painter->setFont(font);
    }
    if (style.BottomBar)
        painter->fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), QColor(0, 0, 255));
    if (style.Frame >= 0) {
        const QBrush brush = painter->brush();
        painter->setPen(ColourToQColor(static_cast<uint32_t>(style.Frame)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        painter->setBrush(brush);
    }
    if (style.RightBorder) {
        painter->setPen(ColourToQColor(GridBorderColour));
        painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter->setPen(pen);
}
