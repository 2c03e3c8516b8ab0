/*
 * Paints grid cells and header titles from ready-made styles, keeping fonts, laid-out texts and
 * pens between repaints. paint serves a single cell the view asks for, while PaintCells and
 * PaintTitles walk the header sections that meet a region and draw them with one painter; styled
 * cells from all three end in PaintStyled. That method takes its font from FaceOf, its text from
 * TextOf and its pen from PenOf, whose caches are mutable because painting is const. Within a
 * pass, Pass::face must match the font set on the painter, or the next text is drawn in the wrong
 * font.
 */
#include "grids/gridcelldelegate.h"

#include "ui/uicolours.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

#include <optional>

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

// Finds the font by the style's grow, bold and italic values and builds it on a miss. The faces
// are held by pointer, so a returned reference survives growth of the vector, but not a change of
// the base font, which drops them all.
GridCellDelegate::Face& GridCellDelegate::FaceOf(const QFont& base, const GridCellStyle& style) const
{
    // QFont's equality leaves out the resolve mask, so it is compared as well: two equal fonts may
    // still differ in what they inherit when set on a painter.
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
    // A font is sized in points or in pixels, and the getter of the other unit gives -1. The grow
    // value is added to points as it stands and to pixels as 4/3 of it: 12 pixels with a grow of 3
    // become 12 + 3 * 4 / 3 = 16. Both stop at 1, since Qt refuses sizes of zero or less.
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
    face->height = face->metrics.height();
    // With an exact ascent of 11.6 and a whole-pixel one of 12 this is 0.4, so a text drawn from y
    // + 0.4 has its baseline on the whole pixel y + 12.
    face->ascentOffset = face->metrics.ascent() - QFontMetricsF(font).ascent();
    faces_.push_back(std::move(face));
    return *faces_.back();
}

// Lays a text out on its first use and finds it in the hash afterwards. The reference points into
// the hash, so it holds only until another text is added to this face.
const GridCellDelegate::Face::Text& GridCellDelegate::TextOf(Face& face, const QString& text)
{
    auto found = face.texts.constFind(text);
    if (found != face.texts.constEnd())
        return *found;
    // Emptied before the insert, so the entry about to be returned is not among those dropped.
    if (face.texts.size() >= kKeptTexts)
        face.texts.clear();
    Face::Text laid;
    laid.layout.setText(text);
    // By default QStaticText guesses the format, and a text that looks like markup would be drawn
    // as rich text.
    laid.layout.setTextFormat(Qt::PlainText);
    laid.layout.setPerformanceHint(QStaticText::AggressiveCaching);
    // The layout is done here for the font it will be drawn in; drawing it in another font would
    // make Qt lay it out again.
    laid.layout.prepare(QTransform(), face.font);
    laid.width = face.metrics.horizontalAdvance(text);
    return *face.texts.insert(text, std::move(laid));
}

// Keyed by the 8-bit colour with its alpha. Adding a colour may move the stored pens, so a
// reference must not be used after a later call that asks for a new colour.
const QPen& GridCellDelegate::PenOf(const QColor& colour) const
{
    auto found = pens_.constFind(colour.rgba());
    if (found != pens_.constEnd())
        return *found;
    return *pens_.insert(colour.rgba(), QPen(colour));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant data = index.data(CellStyleRole);
    // The type is checked before the cast because constData is an untyped pointer. The style is
    // read in place, and `data` keeps it alive until the painting is done.
    if (data.metaType() != QMetaType::fromType<GridCellStyle>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    PaintStyled(*painter, nullptr, option.rect, *static_cast<const GridCellStyle*>(data.constData()), option.font,
                option.palette, index, true);
}

// Later layers cover earlier ones: background, picture, text, bottom bar, frame, right border.
// `index` may be invalid as long as the style has not failed and `pictures` is false, because it
// is read in no other case.
void GridCellDelegate::PaintStyled(QPainter& painter, Pass* pass, const QRect& cell, const GridCellStyle& style,
                                   const QFont& font, const QPalette& palette, const QModelIndex& index,
                                   bool pictures) const
{
    // Edges as the captions and the placement rules count them: right and bottom exclusive.
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.right() + 1;
    const int bottom = cell.bottom() + 1;
    // A failed cell sends its caption and draws no pixel, so a pass has to fill its background
    // beforehand. With a `firstRow_` of 1, model row 0 is reported as row 1.
    if (style.Failed) {
        if (failureCaption_)
            failureCaption_(
                DrawCellErrorCaption(grid_, index.column(), index.row() + firstRow_, left, top, right, bottom));
        return;
    }
    if (cell.isEmpty())
        return;

    // A negative colour in a style means that none is given: background and text then take the
    // palette's colour, and the frame is left out.
    painter.fillRect(cell, style.Background < 0 ? palette.color(QPalette::Base)
                                                : ColourToQColor(static_cast<uint32_t>(style.Background)));
    // A picture cell ("Make", "Engine") shows its picture centred instead of a text.
    const QVariant picture = pictures ? index.data(Qt::DecorationRole) : QVariant();
    if (picture.typeId() == QMetaType::QImage) {
        const QImage image = picture.value<QImage>();
        // A 16 pixel wide picture in a 40 pixel wide cell starts (40 - 16) / 2 = 12 pixels in. A
        // picture larger than the cell gets a negative offset and sticks out, which the test below
        // turns into clipping.
        const QPoint at(left + (right - left - image.width()) / 2, top + (bottom - top - image.height()) / 2);
        const bool clip = !cell.contains(QRect(at, image.size()));
        if (clip) {
            painter.save();
            // Intersecting respects a clip the painter already has; replacing it could let the
            // picture reach outside that clip.
            painter.setClipRect(cell, Qt::IntersectClip);
        }
        painter.drawImage(at, image);
        if (clip)
            painter.restore();
    }
    std::optional<QPen> pen;
    // A single cell has to hand the painter back with its pen. In a pass the pen is left, since
    // each text and frame sets its own.
    if (!pass)
        pen = painter.pen();
    if (!style.Text.isEmpty()) {
        Face& face = FaceOf(font, style);
        const Face::Text& text = TextOf(face, style.Text);
        const int x = CellTextLeft(style, left, right, text.width);
        const int y = CellTextTop(style, top, bottom, face.height);
        const QPen& ink = PenOf(style.TextColour < 0 ? palette.color(QPalette::Text)
                                                     : ColourToQColor(static_cast<uint32_t>(style.TextColour)));
        const QPointF at(x, y + face.ascentOffset);
        // Only a text that does not fit is clipped to its cell.
        if (x < left || x + text.width > right || y < top || y + face.height > bottom) {
            // The save and restore also bring back the font, so `pass->face` still describes the
            // painter afterwards and must not be changed in this branch.
            painter.save();
            painter.setClipRect(cell, Qt::IntersectClip);
            painter.setFont(face.font);
            painter.setPen(ink);
            painter.drawStaticText(at, text.layout);
            painter.restore();
        } else if (pass) {
            // A pass leaves the face set for the next cell.
            if (pass->face != &face) {
                painter.setFont(face.font);
                pass->face = &face;
            }
            painter.setPen(ink);
            painter.drawStaticText(at, text.layout);
        } else {
            const QFont before = painter.font();
            painter.setFont(face.font);
            painter.setPen(ink);
            painter.drawStaticText(at, text.layout);
            painter.setFont(before);
        }
    }
    // QRect::bottom is the last pixel row inside the cell, so for rows 0 to 17 the bar covers 16
    // and 17.
    if (style.BottomBar)
        painter.fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), QColor(0, 0, 255));
    if (style.Frame >= 0) {
        const QBrush brush = painter.brush();
        painter.setPen(PenOf(ColourToQColor(static_cast<uint32_t>(style.Frame))));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, so both are cut by one to keep the frame inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setBrush(brush);
    }
    // The right-edge line, one pixel wide.
    if (style.RightBorder)
        painter.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), ColourToQColor(GridBorderColour));
    if (pen)
        painter.setPen(*pen);
}

// Goes through the region's rectangles, then their rows, then the columns that are not hidden. The
// refusals come before the painter is opened, so after false the view can still paint everything
// itself.
bool GridCellDelegate::PaintCells(QTableView& view, const QStyleOptionViewItem& base, const QRegion& region) const
{
    const QAbstractItemModel* model = view.model();
    if (!model || view.itemDelegate() != this || view.showGrid() || view.alternatingRowColors() ||
        view.selectionMode() != QAbstractItemView::NoSelection || view.isRightToLeft())
        return false;
    const QHeaderView& across = *view.horizontalHeader();
    const QHeaderView& down = *view.verticalHeader();
    const int rows = down.count();
    const int columns = across.count();
    if (rows == 0 || columns == 0)
        return true;
    // The colours of an enabled item and of a disabled one, as the view hands them to the cell.
    QPalette enabled = base.palette;
    // Colours are read through the palette's current group, so the group is fixed once here and
    // not per cell. A disabled view keeps the group it came with.
    if (base.state & QStyle::State_Enabled)
        enabled.setCurrentColorGroup(QPalette::Normal);
    QPalette disabled = base.palette;
    disabled.setCurrentColorGroup(QPalette::Disabled);

    const auto* source = dynamic_cast<const CellStyleSource*>(model);
    // A model that is no style source cannot be asked, so it is taken to have pictures.
    const bool pictures = !source || source->MayShowPictures();
    QPainter painter(view.viewport());
    Pass pass;
    // What a cell that draws nothing of its own shows (a failed one; under a cell without a style):
    // the viewport's background, which the viewport need not fill first.
    const QBrush background = view.viewport()->palette().brush(view.viewport()->backgroundRole());
    const QModelIndex root = view.rootIndex();
    // The viewport y of the last row's last pixel: 10 rows of 18 pixels scrolled down by 36 give
    // 180 - 36 - 1 = 143. Areas are cut there, so the space below the rows stays untouched.
    const int lastY = down.length() - down.offset() - 1;
    // A cell under two parts of the region is painted once (the shown cells, counted from the top left).
    const QRect shown = view.viewport()->rect();
    const int firstShownRow = std::max(down.visualIndexAt(0), 0);
    const int firstShownColumn = std::max(across.visualIndexAt(0), 0);
    // visualIndexAt gives -1 where no section lies, which here means that the rows end inside the
    // viewport.
    const int lastShownRow = down.visualIndexAt(shown.bottom()) < 0 ? rows - 1 : down.visualIndexAt(shown.bottom());
    const int lastShownColumn =
        across.visualIndexAt(shown.right()) < 0 ? columns - 1 : across.visualIndexAt(shown.right());
    const int shownColumns = lastShownColumn - firstShownColumn + 1;
    std::vector<bool> drawn;
    // One rectangle cannot meet a cell twice, so flags are made only for several; an empty vector
    // switches the check off.
    if (region.rectCount() > 1 && lastShownRow >= firstShownRow && shownColumns > 0)
        drawn.assign(size_t(lastShownRow - firstShownRow + 1) * size_t(shownColumns), false);
    // Asks and marks in one call, so it has to be called once per cell, just before the drawing. A
    // cell outside the shown range has no flag and counts as not yet painted.
    const auto paintedBefore = [&](int visualRow, int visualColumn) {
        if (drawn.empty() || visualRow < firstShownRow || visualRow > lastShownRow || visualColumn < firstShownColumn ||
            visualColumn > lastShownColumn)
            return false;
        // With first shown row 5, first shown column 2 and 4 shown columns, row 6 and column 3 get
        // (6 - 5) * 4 + (3 - 2) = 5.
        const size_t bit =
            size_t(visualRow - firstShownRow) * size_t(shownColumns) + size_t(visualColumn - firstShownColumn);
        if (drawn[bit])
            return true;
        drawn[bit] = true;
        return false;
    };
    // The shown columns of one area: their places looked up once, not once per cell.
    struct ShownColumn
    {
        int visual = 0;
        int column = 0;
        int x = 0;
        int width = 0;
    };
    std::vector<ShownColumn> areaColumns;
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), lastY));
        if (area.isEmpty())
            continue;
        int first = across.visualIndexAt(area.left());
        int last = across.visualIndexAt(area.right());
        first = first < 0 ? 0 : first;
        last = last < 0 ? columns - 1 : last;
        const int top = down.visualIndexAt(area.top());
        int bottom = down.visualIndexAt(area.bottom());
        bottom = bottom < 0 ? rows - 1 : bottom;
        if (top < 0 || top > bottom)
            continue;
        areaColumns.clear();
        for (int visualColumn = first; visualColumn <= last; ++visualColumn) {
            // Visual indexes follow the screen order and logical ones name the model's columns.
            // They differ once a section is moved: sizes, positions and model access need the
            // logical one, the painted flags the visual one.
            const int column = across.logicalIndex(visualColumn);
            if (!across.isSectionHidden(column))
                areaColumns.push_back(
                    {visualColumn, column, across.sectionViewportPosition(column), across.sectionSize(column)});
        }
        for (int visualRow = top; visualRow <= bottom; ++visualRow) {
            const int row = down.logicalIndex(visualRow);
            if (down.isSectionHidden(row))
                continue;
            const int y = down.sectionViewportPosition(row);
            const int height = down.sectionSize(row);
            for (const ShownColumn& shownColumn : areaColumns) {
                if (paintedBefore(visualRow, shownColumn.visual))
                    continue;
                const int column = shownColumn.column;
                const QRect cell(shownColumn.x, y, shownColumn.width, height);
                if (source) {
                    // A style source's cells are all enabled items; their index is made only for a
                    // picture or a failure caption.
                    const GridCellStyle* style = source->CellStyleAt(row, column);
                    if (style) {
                        const QModelIndex index =
                            pictures || style->Failed ? model->index(row, column, root) : QModelIndex();
                        if (style->Failed)
                            painter.fillRect(cell, background);
                        // A cell that needs an index but gets an invalid one is left out; a cell
                        // that needs none is painted with the empty index.
                        if (index.isValid() || !(pictures || style->Failed))
                            PaintStyled(painter, &pass, cell, *style, base.font, enabled, index, pictures);
                        continue;
                    }
                }
                const QModelIndex index = model->index(row, column, root);
                if (!index.isValid())
                    continue;
                const bool itemEnabled = model->flags(index) & Qt::ItemIsEnabled;
                // In a disabled view `enabled` still holds the view's own group, so it serves for
                // all items there.
                const QPalette& palette = itemEnabled || !(base.state & QStyle::State_Enabled) ? enabled : disabled;
                // A style source has already answered null for this cell, so the role is asked
                // only of other models.
                if (!source) {
                    const QVariant data = index.data(CellStyleRole);
                    if (data.metaType() == QMetaType::fromType<GridCellStyle>()) {
                        if (static_cast<const GridCellStyle*>(data.constData())->Failed)
                            painter.fillRect(cell, background);
                        PaintStyled(painter, &pass, cell, *static_cast<const GridCellStyle*>(data.constData()),
                                    base.font, palette, index, pictures);
                        continue;
                    }
                }
                // A cell without a style: as the view paints any cell.
                painter.fillRect(cell, background);
                QStyleOptionViewItem option = base;
                option.rect = cell;
                option.palette = palette;
                if (!itemEnabled)
                    option.state &= ~QStyle::State_Enabled;
                view.style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, &view);
                QStyledItemDelegate::paint(&painter, option, index);
                // The style may have left another font on the painter, so the next styled text
                // must set its own again.
                pass.face = nullptr;
            }
        }
    }
    return true;
}

// Collects the styles of all titles before opening a painter, because a missing or failed style
// found midway must leave the header untouched for its own painting.
bool GridCellDelegate::PaintTitles(QHeaderView& header, const QRegion& region) const
{
    // The cast of a null model gives null, so a header without a model is refused here as well.
    const auto* source = dynamic_cast<const CellStyleSource*>(header.model());
    if (!source || header.orientation() != Qt::Horizontal || header.isRightToLeft())
        return false;
    if (header.count() == 0)
        return true;
    // The titles the header would paint for this region, as QHeaderView::paintEvent picks them.
    const QRect area = region.boundingRect();
    int first = header.visualIndexAt(area.left());
    int last = header.visualIndexAt(area.right());
    first = first < 0 ? 0 : first;
    last = last < 0 ? header.count() - 1 : last;
    const int height = header.viewport()->height();
    struct Title
    {
        QRect rect;
        const GridCellStyle* style = nullptr;
        int column = 0;
    };
    std::vector<Title> titles;
    titles.reserve(size_t(std::max(last - first + 1, 0)));
    // A default QRect has a right() of -1. If all titles in the area are hidden, the empty area
    // drawn at the end therefore starts at x 0.
    QRect lastRect;
    for (int visual = first; visual <= last; ++visual) {
        const int column = header.logicalIndex(visual);
        if (header.isSectionHidden(column))
            continue;
        const GridCellStyle* style = source->TitleStyleAt(column);
        if (!style || style->Failed)
            return false;
        lastRect = QRect(header.sectionViewportPosition(column), 0, header.sectionSize(column), height);
        titles.push_back({lastRect, style, column});
    }
    QPainter painter(header.viewport());
    Pass pass;
    const QFont font = header.font();
    const QPalette& palette = header.palette();
    for (const Title& title : titles) {
        PaintStyled(painter, &pass, title.rect, *title.style, font, palette, QModelIndex(), false);
        // A title's picture (a sort arrow) stands at the right edge, 2 pixels in, beside the text.
        const QVariant decoration = header.model()->headerData(title.column, Qt::Horizontal, Qt::DecorationRole);
        if (decoration.canConvert<QPixmap>()) {
            const QPixmap picture = decoration.value<QPixmap>();
            if (!picture.isNull()) {
                painter.save();
                painter.setClipRect(title.rect);
                // For a title over pixels 0 to 99 and a picture 8 wide, x is 99 + 1 - 2 - 8 = 90:
                // the picture covers 90 to 97 and leaves two pixels free.
                painter.drawPixmap(title.rect.right() + 1 - 2 - picture.width(), title.rect.top() + 2, picture);
                painter.restore();
            }
        }
    }
    // Beyond the last title: the header's empty area.
    if (lastRect.right() < area.right()) {
        QStyleOption option;
        option.initFrom(&header);
        option.state |= QStyle::State_Horizontal;
        // With the last title ending at pixel 299 and the area at 399, this starts at 300 and is
        // 100 wide.
        option.rect = QRect(lastRect.right() + 1, 0, area.right() - lastRect.right(), height);
        header.style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, &header);
    }
    return true;
}
