/*
 * Draws the field as markers along a straight strip in a dockable window, with a popup menu that
 * controls what is shown. A 200 ms timer, the report hooks and the menu handlers all end in
 * RefreshDisplay, which copies the menu state into Options, has BuildLinearMap turn the model into
 * a list of draw items, and paints that list into bmpBuffer_ for the label. HitZones is shared
 * between that build and ClickAt, so a click is judged against zones from a build, not against
 * live positions. InstallLinearMap registers the factory that creates the window and connects it
 * to the main window's model, settings and track map.
 */
#include "trackmap/lineargapmapwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/refreshdispatchers.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/rounding.h"
#include "shared/timetext.h"
#include "trackmap/carmarkerpainter.h"
#include "trackmap/mapprompts.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/screeninfo.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <exception>

namespace {

constexpr double kLinearMapMsPerDay = 86400000.0;

double LinearMapNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Gives local time as days since 30 December 1899, with the time of day as the fraction.
    // Julian day 2415019 is that date, so 1 January 1900 at 18:00 gives 2.75.
    return now.date().toJulianDay() - 2415019.0 + now.time().msecsSinceStartOfDay() / kLinearMapMsPerDay;
}

QColor LinearMapColour(uint32_t colour, int alpha)
{
    QColor c = ColourToQColor(colour);
    c.setAlpha(alpha);
    return c;
}

} // namespace

// Items are painted in list order, so a later item covers an earlier one. Each painter lives only
// for its own item, because an image can have just one active painter and the marker functions are
// handed the image itself. The caller's caption stays as it was unless a rectangle fails.
void PaintLinearMap(QImage& image, const LinearMapDisplay& display, const QFont& font, QString& caption)
{
    const QFontMetrics metrics(font);
    for (const LinearMapItem& item : display.Items) {
        switch (item.Kind) {
        case LinearMapItemKind::Fill:
            // Fill replaces the whole image and ignores the item's Alpha.
            image.fill(ColourToQColor(item.Colour));
            break;
        case LinearMapItemKind::Line: {
            QPainter painter(&image);
            painter.setPen(QPen(LinearMapColour(item.Colour, item.Alpha), 1));
            painter.drawLine(item.From, item.To);
            break;
        }
        case LinearMapItemKind::Rect:
            try {
                QPainter painter(&image);
                painter.fillRect(item.Rect, LinearMapColour(item.Colour, item.Alpha));
            } catch (const std::exception&) {
                // The failure is reported through the window title and painting goes on with the
                // next item. If several rectangles fail, the last one's text remains.
                caption = item.FailureText;
            }
            break;
        case LinearMapItemKind::Text: {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(ColourToQColor(item.Colour));
            const int width = metrics.horizontalAdvance(item.Text);
            // At.x() is the left edge, right edge or centre of the text, depending on Align. With
            // x = 100 and a text 31 wide, Right starts at 69 and Centre at 85, as the half width
            // is cut to 15.
            int x = item.At.x();
            if (item.Align == LinearMapAlign::Right)
                x -= width;
            else if (item.Align == LinearMapAlign::Centre)
                x -= width / 2;
            // drawText expects the baseline, so adding the ascent makes At.y() the top of the
            // text.
            painter.drawText(QPoint(x, item.At.y() + metrics.ascent()), item.Text);
            break;
        }
        case LinearMapItemKind::Marker:
            try {
                DrawMarkerShape(image, item.Shape, item.Paint);
                // The number comes after the shape so that it lies on top, and it is skipped when
                // the shape throws.
                if (item.WriteNumber)
                    DrawMarkerNumber(image, font, QPoint(item.Paint.X, item.Paint.Y), item.Text, item.NumberColour);
            } catch (const std::exception&) {
                // The next car is drawn.
            }
            break;
        }
    }
}

// Adapter through which the window frame reaches the map's widget, picture and font. It keeps a
// reference to the map, which owns it, and holds no state of its own.
class TfrmLinearMap::Output : public AnalysisOutput
{
public:
    // Constructing the adapter also creates the map's label, so imgGapMap_ must not be used before
    // this has run.
    explicit Output(TfrmLinearMap& map) : map_(map)
    {
        map.imgGapMap_ = new QLabel;
        map.imgGapMap_->setObjectName(QStringLiteral("imgGapMap"));
        // Top left alignment makes picture and label coordinates agree, which lets a click
        // position be compared directly with the hit zones.
        map.imgGapMap_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Ignoring the size hint, with a minimum of 1 by 1, lets the window shrink. Otherwise the
        // label would ask for the size of the pixmap it last showed.
        map.imgGapMap_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        map.imgGapMap_->setMinimumSize(1, 1);
    }
    QWidget* Widget() override { return map_.imgGapMap_; }
    void Print(PrintCanvas&, const QString&, int) override {}
    // Always returns false; the error pointer may be null, in which case no message is given.
    bool SaveCsv(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("A map has no table to save.");
        return false;
    }
    QString ClipboardText() override { return QString(); }
    // Hands out the picture from the last completed redraw, or a null image before the first one.
    // QImage shares its data on copy and detaches on write, so later painting does not alter the
    // caller's copy.
    QImage Image() override { return map_.bmpBuffer_; }
    QFont ContentFont() const override { return map_.font(); }
    // The font is stored on the window itself; RefreshDisplay takes both its measurements and its
    // drawing font from there.
    void SetContentFont(const QFont& font) override { map_.setFont(font); }

private:
    TfrmLinearMap& map_;
};

namespace {

AnalysisWindowDesign LinearMapDesign()
{
    AnalysisWindowDesign design;
    design.Name = DispatchKey::LinearMap;
    design.Caption = QStringLiteral("Linear Map");
    // Wider than high, to agree with mnuHorizontal being checked at creation; ApplyOptions would
    // otherwise swap the sides.
    design.ClientSize = QSize(600, 150);
    design.StandardItems = false;
    return design;
}

} // namespace

// The base class is initialised before services_, so services.Frame is read before the move
// empties the parameter. From then on only services_ may be used. In the body, the output comes
// first because it creates the label, and the menu must exist before any refresh reads its check
// marks.
TfrmLinearMap::TfrmLinearMap(LinearMapServices services, QWidget* parent)
    : AnalysisWindowFrame(LinearMapDesign(), services.Frame, parent), services_(std::move(services))
{
    output_ = std::make_unique<Output>(*this);
    SetContent(output_.get());
    BuildMenu();
    CopyTrackMapColours();
    imgGapMap_->installEventFilter(this);
    report.rebuild = [this] { RefreshDisplay(); };
    // The change set is ignored: every update redraws the whole map.
    report.update = [this](const ModelChangeSet&) { RefreshDisplay(); };
    report.loadSettings = [this](const IniFile& ini, const QString& section) { LoadOwnSettings(ini, section); };
    report.saveSettings = [this](IniFile& ini, const QString& section) { SaveOwnSettings(ini, section); };
    tmrRefreshDisplay_ = new QTimer(this);
    tmrRefreshDisplay_->setObjectName(QStringLiteral("tmrRefreshDisplay"));
    // Five attempts a second. The timer also runs while the window is hidden; the builder is told
    // about visibility and decides whether anything is drawn.
    tmrRefreshDisplay_->setInterval(200);
    connect(tmrRefreshDisplay_, &QTimer::timeout, this, &TfrmLinearMap::RefreshDisplay);
    tmrRefreshDisplay_->start();
    // "Undock" is offered while the window sits in a dock site.
    if (DockManager* docks = services_.Frame.Docks) {
        // The dock manager signals for whichever window was docked, so each handler first checks
        // that it is this one. Passing this as context drops the connections when the window is
        // destroyed.
        connect(docks, &DockManager::windowDocked, this, [this](QWidget* window) {
            if (window == this)
                Item(QStringLiteral("mnuUndock"))->setVisible(true);
        });
        connect(docks, &DockManager::windowUndocked, this, [this](QWidget* window) {
            if (window == this)
                Item(QStringLiteral("mnuUndock"))->setVisible(false);
        });
    }
}

TfrmLinearMap::~TfrmLinearMap()
{
    // The timer is a child object, deleted only in the base destructor, after this class's own
    // members are gone; stopping it here ends its ticks first.
    tmrRefreshDisplay_->stop();
}

// Gathers the inputs, builds the item list under the model hold, then paints without it. Returning
// early leaves the previous picture and title in place.
void TfrmLinearMap::RefreshDisplay()
{
    // Nothing is read from the model while it is being restored; the next timer tick tries again.
    if (!services_.Model || services_.Model->RestoreInProgress)
        return;
    // Reading the menu on every refresh is what makes the items without a handler take effect.
    ReadMenu();
    const QFontMetrics metrics(font());
    LinearMapFrame frame;
    frame.Model = services_.Model;
    frame.Map = &services_.Model->TrackMap;
    // An unset service counts as 0 here and for the fuel flow rate.
    frame.PitStopTime = services_.PitStopTime ? services_.PitStopTime() : 0;
    frame.FuelFlowRate = services_.FuelFlowRate ? services_.FuelFlowRate() : 0;
    frame.Visible = isVisible();
    frame.Client = imgGapMap_->size();
    frame.LabelWidth = metrics.horizontalAdvance(QStringLiteral("XXX"));
    frame.XHeight = metrics.height();
    frame.NumberHeight = metrics.height();
    frame.Now = LinearMapNow();
    LinearMapDisplay display;
    {
        // The hold lasts until this block closes. It must cover the build, which reads the model,
        // while the painting below needs only the finished item list.
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        display = BuildLinearMap(frame, Options, CustomTimeRanges, HitZones);
    }
    if (!display.Draw)
        return;
    ++redraws_;
    // The buffer is replaced only when the label's size has changed. A width or height of 0 is
    // raised to 1, because a null image cannot be painted on.
    if (bmpBuffer_.size() != frame.Client)
        bmpBuffer_ = QImage(frame.Client.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    bmpBuffer_.fill(ColourToQColor(Options.Background));
    // A copy, because PaintLinearMap may overwrite it with a failure text.
    QString caption = display.Caption;
    PaintLinearMap(bmpBuffer_, display, font(), caption);
    setWindowTitle(caption);
    imgGapMap_->setPixmap(QPixmap::fromImage(bmpBuffer_));
}

namespace {

// The popup's check items: name, caption, radio group (0 none), checked at creation, and whether
// the item is hidden (and disabled) from creation on.
struct LinearMapCheckItem
{
    const char* Name;
    const char* Caption;
    int Group;
    bool Checked;
    bool Hidden;
};

// Names are the keys by which BuildMenu, ReadMenu and ApplyOptions find an item, and the compiler
// does not check them, so a rename must be made in all places. Each radio group has exactly one
// row checked: Horizontal, Time Gap and the half lap.
constexpr LinearMapCheckItem kLinearMapChecks[] = {
    {"mnuHorizontal", "Horizontal", 1, true, false},
    {"mnuVertical", "Vertical", 1, false, false},
    {"mnuTimeGap", "Time Gap", 2, true, false},
    {"mnuDistanceGap", "Distance Gap", 2, false, false},
    {"mnu1Lap", "\u00b1 1 Lap", 3, false, false},
    {"mnuHalfLap", "\u00b1 1/2 Lap", 3, true, false},
    {"mnuCustomScale", "Custom Scale", 3, false, false},
    {"mnuStayOnTop", "Stay On Top", 0, true, false},
    {"mnuHideBorders", "Hide Borders", 0, false, false},
    {"mnuFast6Colors", "Fast 6 Colors", 0, false, true},
    {"mnuHighlightSlowCars", "Highlight Slow Cars", 0, false, false},
    {"mnuSlowCarIgnoreClass", "- Ignore Class (Overall)", 0, false, false},
    {"mnuHighlightSlowCarsInSection", "Highlight Slow Cars In Section", 0, false, false},
    {"mnuHighlightTeamCars", "Highlight Team Cars", 0, false, false},
    {"mnuFlashLeaderunderCaution", "Flash Leader under Caution", 0, false, false},
    {"mnuPostPitforMyClass", "Post Pit for My Class", 0, false, false},
    {"mnuPostPitforSelected", "Post Pit for Selected", 0, false, false},
    {"mnuShowOverTake", "Show OverTake", 0, false, true},
    {"mnuPassAround", "Pass Around Eligible", 0, false, false},
    {"mnuTireType", "Tire Type", 0, false, true},
    {"mnuTicks", "Ticks", 0, true, false},
    {"mnuLeaderOnTop", "Leader On Top", 0, false, false},
    {"mnuReverseScale", "Reverse Direction", 0, false, false},
};

// A prompt's answer as a number; none when it does not convert.
std::optional<double> LinearMapNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are dropped and the decimal sign is a point whatever the system locale: "
    // 2.5 " gives 2.5, while an empty text or "abc" gives none.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// Creates the menu from the check table, then adds the commands. ApplyOptions is the default
// handler; other items prompt first, only redraw, or do nothing until the next refresh.
void TfrmLinearMap::BuildMenu()
{
    QAction* undock = AddItem(QStringLiteral("mnuUndock"), QStringLiteral("Undock"), {}, [this] { UnDock(); });
    undock->setVisible(false);
    QHash<int, QActionGroup*> groups;
    for (const LinearMapCheckItem& check : kLinearMapChecks) {
        const QString name = QString::fromLatin1(check.Name);
        std::function<void()> handler = [this] { ApplyOptions(); };
        if (name == u"mnuCustomScale")
            handler = [this] { SetCustomScale(); };
        else if (name == u"mnuPassAround")
            handler = [this] { SetPassAround(); };
        else if (name == u"mnuTireType" || name == u"mnuTicks")
            handler = [this] { RefreshDisplay(); };
        else if (name == u"mnuSlowCarIgnoreClass" || name == u"mnuFlashLeaderunderCaution" ||
                 name.startsWith(u"mnuPostPit") || name == u"mnuLeaderOnTop" || name == u"mnuReverseScale")
            handler = nullptr; // read at the next refresh
        // Captions are decoded as UTF-8 because some contain the plus-minus sign; the names are
        // plain ASCII.
        QAction* item = AddItem(name, QString::fromUtf8(check.Caption), {}, handler);
        item->setCheckable(true);
        item->setChecked(check.Checked);
        if (check.Hidden) {
            item->setVisible(false);
            item->setEnabled(false);
        }
        if (check.Group != 0) {
            // The reference points into the hash, where a first lookup inserts a null pointer.
            // Assigning through it stores the new group, so later rows with the same number join
            // it. A QActionGroup is exclusive by default, which gives the radio behaviour.
            QActionGroup*& group = groups[check.Group];
            if (!group)
                group = new QActionGroup(this);
            group->addAction(item);
        }
    }
    Item(QStringLiteral("mnu1Lap"))->setToolTip(QStringLiteral("Display \u00b11 Lap instead of \u00b11/2 Lap"));
    // Stays visible but cannot be picked, so a user cannot switch away from Time Gap through the
    // menu.
    Item(QStringLiteral("mnuDistanceGap"))->setEnabled(false);
    AddItem(QStringLiteral("mnuAddTimeRange"), QStringLiteral("Add Time Range"), {}, [this] { AddTimeRange(); });
    AddItem(QStringLiteral("mnuClearCustomRanges"), QStringLiteral("Clear Custom Ranges"), {},
            [this] { ClearCustomRanges(); });
    AddItem(QStringLiteral("mnuSectorstoAverageforClosingSpeed"),
            QStringLiteral("Sectors to Average for Closing Speed"), {},
            [] {
                // Asked for, not used yet.
                InputBox(QStringLiteral("Sectors/Laps to average for closing speed"),
                         QStringLiteral("Enter number of sectors or laps (nL) to use."), QString());
            })
        ->setVisible(false);
    // The pointer to member names the Options field to edit, so one SetColour serves every colour
    // item.
    const auto colourItem = [this](const char* name, const char* caption, uint32_t LinearMapOptions::*colour) {
        AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), {}, [this, colour] { SetColour(colour); });
    };
    colourItem("mnuSetBackgroundColor", "Set Background Color", &LinearMapOptions::Background);
    AddItem(QStringLiteral("mnuSetFont"), QStringLiteral("Set Font"), {}, [this] { SetMapFont(); });
    colourItem("mnuSetLineColor", "Set Line Color", &LinearMapOptions::Foreground);
    colourItem("mnuSetLeaderColor", "Set Leader Color", &LinearMapOptions::LeaderColor);
    colourItem("mnuSetTeamCarColor", "Set Team Car Color", &LinearMapOptions::TeamColor);
    AddItem(QStringLiteral("mnuSetCarTransparency"), QStringLiteral("Set Car Transparency"), {},
            [this] { SetCarTransparency(); });
}

// The check marks are the master copy of these options. A value written to one of these fields
// elsewhere is lost at the next refresh; change the menu item instead.
void TfrmLinearMap::ReadMenu()
{
    auto on = [this](const char* name) { return Checked(QString::fromLatin1(name)); };
    Options.Horizontal = on("mnuHorizontal");
    Options.DistanceGap = on("mnuDistanceGap");
    Options.PlusMinusOneLap = on("mnu1Lap");
    Options.CustomScale = on("mnuCustomScale");
    // Comes from the last accepted prompt answer and is copied even when the custom scale is off.
    Options.CustomScaleSeconds = customScale_;
    Options.HighlightSlowCars = on("mnuHighlightSlowCars");
    Options.HighlightSlowCarsInSection = on("mnuHighlightSlowCarsInSection");
    Options.HighlightTeamCars = on("mnuHighlightTeamCars");
    Options.FlashLeaderUnderCaution = on("mnuFlashLeaderunderCaution");
    Options.PostPitForMyClass = on("mnuPostPitforMyClass");
    Options.PostPitForSelected = on("mnuPostPitforSelected");
    Options.PassAroundEligible = on("mnuPassAround");
    Options.Ticks = on("mnuTicks");
    Options.LeaderOnTop = on("mnuLeaderOnTop");
    Options.ReverseDirection = on("mnuReverseScale");
}

// A missing colour key keeps the present colour, whereas edge width, car alpha and slow threshold
// fall back to the fixed numbers given here. The keys must match those in SaveOwnSettings.
void TfrmLinearMap::LoadOwnSettings(const IniFile& ini, const QString& section)
{
    Options.Background = uint32_t(ini.ReadInteger(section, QStringLiteral("BGColor"), int(Options.Background)));
    Options.Foreground = uint32_t(ini.ReadInteger(section, QStringLiteral("FGColor"), int(Options.Foreground)));
    Options.EdgeWidth = ini.ReadInteger(section, QStringLiteral("EdgeWidth"), 2);
    Options.CarAlpha = ini.ReadInteger(section, QStringLiteral("CarAlpha"), 200);
    Options.LeaderColor = uint32_t(ini.ReadInteger(section, QStringLiteral("LeaderColor"), int(Options.LeaderColor)));
    Options.SlowThreshold = ini.ReadFloat(section, QStringLiteral("SlowThreshold"), 1.5);
}

void TfrmLinearMap::SaveOwnSettings(IniFile& ini, const QString& section) const
{
    // Colours are unsigned but stored as signed integers; the cast back on loading restores the
    // same bits.
    ini.WriteInteger(section, QStringLiteral("BGColor"), int(Options.Background));
    ini.WriteInteger(section, QStringLiteral("FGColor"), int(Options.Foreground));
    ini.WriteInteger(section, QStringLiteral("EdgeWidth"), Options.EdgeWidth);
    ini.WriteInteger(section, QStringLiteral("CarAlpha"), Options.CarAlpha);
    ini.WriteInteger(section, QStringLiteral("LeaderColor"), int(Options.LeaderColor));
    ini.WriteFloat(section, QStringLiteral("SlowThreshold"), Options.SlowThreshold);
}

// Runs at construction and on every show, so an available track map's colours replace the ones
// held here. With no track map the present colours stay.
void TfrmLinearMap::CopyTrackMapColours()
{
    const MarkerSettings* markers = services_.TrackMapMarkers ? services_.TrackMapMarkers() : nullptr;
    if (!markers)
        return;
    Options.LeaderColor = markers->LeaderColor;
    Options.SlowCarColor = markers->SlowColor;
    Options.TeamColor = markers->TeamCarColor;
    Options.HighlightColor = markers->HighlightColor;
}

void TfrmLinearMap::showEvent(QShowEvent* event)
{
    AnalysisWindowFrame::showEvent(event);
    CopyTrackMapColours();
    // ApplyOptions may call show() itself, which leads back here; applying_ breaks that loop. A
    // docked window has no window flags to apply, so it only redraws.
    if (isWindow() && !applying_)
        ApplyOptions();
    else
        RefreshDisplay();
}

void TfrmLinearMap::ApplyOptions()
{
    // Set back on every way out, including an exception.
    const QScopedValueRollback<bool> applying(applying_, true);
    const bool horizontal = Checked(QStringLiteral("mnuHorizontal"));
    // Width and height are swapped when the shape contradicts the orientation: 600 by 150 with
    // Vertical checked becomes 150 by 600. A square window is left alone.
    if ((horizontal && height() > width()) || (!horizontal && width() > height()))
        resize(height(), width());
    if (isWindow()) {
        KeepOnDesktop();
        Qt::WindowFlags flags = windowFlags();
        flags.setFlag(Qt::FramelessWindowHint, Checked(QStringLiteral("mnuHideBorders")));
        flags.setFlag(Qt::WindowStaysOnTopHint, Checked(QStringLiteral("mnuStayOnTop")));
        // Changing the flags hides a window in Qt, so this is done only for a real difference, and
        // a window that was visible is shown again.
        if (flags != windowFlags()) {
            const bool shown = isVisible();
            setWindowFlags(flags);
            if (shown)
                show();
        }
    }
    RefreshDisplay();
}

// Shifts the window by as much as its frame passes the right or bottom edge; the left and top
// edges are not tested. With the desktop ending at 1079 and the frame at 1200, it moves up 121.
void TfrmLinearMap::KeepOnDesktop()
{
    const QRect desktop = ScreenInfo::Desktop();
    if (desktop.isEmpty())
        return;
    const QRect outer = frameGeometry();
    QPoint corner = pos();
    if (outer.bottom() > desktop.bottom())
        corner.ry() -= outer.bottom() - desktop.bottom();
    if (outer.right() > desktop.right())
        corner.rx() -= outer.right() - desktop.right();
    if (corner != pos())
        move(corner);
}

void TfrmLinearMap::SetColour(uint32_t LinearMapOptions::*colour)
{
    const std::optional<QColor> chosen = PickColour(ColourToQColor(Options.*colour), this);
    if (!chosen)
        return;
    Options.*colour = QColorToColour(*chosen);
    // The team colour is passed on as well, and InstallLinearMap directs it to the primary track
    // map; the other colours stay local to this window.
    if (colour == &LinearMapOptions::TeamColor && services_.SetTeamCarColor)
        services_.SetTeamCarColor(Options.TeamColor);
    RefreshDisplay();
}

void TfrmLinearMap::SetMapFont()
{
    const std::optional<QFont> chosen = PickFont(font(), this);
    if (!chosen)
        return;
    setFont(*chosen);
    RefreshDisplay();
}

// The prompts appear only when the item has been switched on. The colour goes into the model's
// TrackMap, where other readers of the model see it, while the outline width belongs to this
// window.
void TfrmLinearMap::SetPassAround()
{
    if (Checked(QStringLiteral("mnuPassAround"))) {
        if (services_.Model)
            if (const auto colour =
                    PickColour(ColourToQColor(uint32_t(services_.Model->TrackMap.PassAroundColor)), this))
                services_.Model->TrackMap.PassAroundColor = int32_t(QColorToColour(*colour));
        const QString answer =
            InputBox(QStringLiteral("Set Outline Width"), QStringLiteral("Enter thickness of outline to highlight"),
                     QString::number(Options.EdgeWidth));
        // An answer that yields no whole number keeps the present width.
        if (const std::optional<int> width = MapPromptWholeNumber(answer))
            Options.EdgeWidth = *width;
    }
    ApplyOptions();
}

void TfrmLinearMap::LoadCreationSettings(const IniFile& ini)
{
    LoadSettings(ini, QString());
    // Must follow the load, since the font colour is adjusted against the background just read.
    Options.FontColour = ContrastColour(Options.Background, Options.FontColour);
    ApplyOptions();
}

void TfrmLinearMap::SetCustomScale()
{
    // Checked explicitly, and it stays checked even if the answer is not a number; the earlier
    // scale then applies.
    SetChecked(QStringLiteral("mnuCustomScale"), true);
    if (const auto value = LinearMapNumber(InputBox(QStringLiteral("Set Custom Scale"),
                                                    QStringLiteral("\u00b1 Time Interval to display"),
                                                    QString::number(customScale_, 'f', 0))))
        customScale_ = *value;
    RefreshDisplay();
}

void TfrmLinearMap::SetCarTransparency()
{
    // The prompt works in percent of opacity, the option in alpha from 0 to 255. An alpha of 200
    // is shown as 78, and an answer of 80 is stored as 204.
    const QString shown = QString::number(RoundToInt(Options.CarAlpha * 100 / 255.0));
    if (const auto value = LinearMapNumber(
            InputBox(QStringLiteral("Set Car Transparency"), QStringLiteral("Enter 100% Opaque 25-100"), shown)))
        Options.CarAlpha = RoundToInt(*value * 255 / 100);
    RefreshDisplay();
}

void TfrmLinearMap::AddTimeRange()
{
    // Raised to at least 1, so a missing model or a zero divisor does not turn the entered times
    // into 0.
    const int divisor = services_.Model ? std::max(services_.Model->CurrentSession.TimeDivisor, 1) : 1;
    TTimeRange range;
    const QString zero = FormatSeconds(0, true, 0);
    // The typed time becomes milliseconds and is then scaled by the session's divisor. With a
    // divisor of 10, one and a half minutes is 90000 ms and is stored as 900000.
    range.StartTime = TimeTextToMs(InputBox(QStringLiteral("Start Time"),
                                            QStringLiteral("Enter Start of Time Range to display"), zero)) *
                      divisor;
    range.EndTime =
        TimeTextToMs(InputBox(QStringLiteral("End Time"), QStringLiteral("Enter End of Time Range to display"), zero)) *
        divisor;
    range.Description =
        InputBox(QStringLiteral("Description"), QStringLiteral("Enter description of time range."), range.Description);
    // Without a choice the range keeps its default colour and is still added.
    if (const auto colour = PickColour(ColourToQColor(range.Color), this))
        range.Color = QColorToColour(*colour);
    // Times entered in reverse are swapped, so a stored range never ends before it starts.
    if (range.EndTime < range.StartTime)
        std::swap(range.StartTime, range.EndTime);
    CustomTimeRanges.push_back(range);
    RefreshDisplay();
}

void TfrmLinearMap::ClearCustomRanges()
{
    CustomTimeRanges.clear();
    RefreshDisplay();
}

void TfrmLinearMap::ClickAt(QPoint at)
{
    // A negative result means that no car lies under the point.
    const int hit = LinearMapHitCar(HitZones, at, imgGapMap_->size(), Options.Horizontal);
    if (hit < 0)
        return;
    const ArrayOfCompetitors* cars = services_.Model ? &services_.Model->ViewCompetitors() : nullptr;
    // The index dates from the build that filled the zones, and the competitor list may have
    // become shorter since, so it is checked before use.
    if (!cars || hit >= cars->size())
        ShowMessageBox(QStringLiteral("Error"));
    else
        ShowMessageBox(QStringLiteral("Hit Car ") + (*cars)[hit].Number);
}

bool TfrmLinearMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgGapMap_ && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            ClickAt(mouse->position().toPoint());
            // Returning true ends the event here, so a left press does not travel on to the label
            // or its parents. Other buttons go to the base class.
            return true;
        }
    }
    return AnalysisWindowFrame::eventFilter(watched, event);
}

void InstallLinearMap(TfrmMain& main)
{
    // The factory is stored outside the main window and could be called after it is gone. The
    // guarded pointer then reads as null, and each service checks it again on every call.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmLinearMap"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        LinearMapServices services;
        services.Model = &owner->Model();
        // Read at the time of the call, so a changed setting counts from the next refresh.
        services.PitStopTime = [owner] { return owner ? owner->Settings().PitStopTime : 0; };
        services.FuelFlowRate = [owner] { return owner ? owner->Settings().FuelFlowRate : 0.0; };
        services.holdModel = [owner]() -> std::shared_ptr<void> {
            return owner ? owner->Display().HoldModel() : nullptr;
        };
        // The track map is looked up on each call because it may be opened or closed meanwhile.
        // The returned pointer refers to its own member, so callers must copy what they need and
        // not keep it.
        services.TrackMapMarkers = [owner]() -> const MarkerSettings* {
            const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
            return map ? &map->Markers : nullptr;
        };
        services.SetTeamCarColor = [owner](uint32_t colour) {
            if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr) {
                map->Options.TeamCarColor = int32_t(colour);
                map->ApplyOptions();
            }
        };
        services.Frame = MainWindowFrameServices(*owner);
        auto* map = new TfrmLinearMap(std::move(services), parent);
        map->setObjectName(entry.ObjectName);
        map->setWindowTitle(entry.Caption);
        // Ends in a refresh, which may replace the title set just above with the caption from the
        // builder.
        map->LoadCreationSettings(IniFile(ProgramSettingsToRead()));
        return MadeWindow{map, map};
    });
}
