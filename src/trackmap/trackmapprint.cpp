// The printed map of a map window: the map with its two title lines in a rectangle of a page, and
// the whole page with header and footer as one print job.

#include "trackmap/trackmapwindow.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/printmargins.h"
#include "shared/rounding.h"
#include "trackmap/printedmap.h"
#include "trackmap/staticmap.h"
#include "ui/dialogs.h"
#include "ui/headedprint.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"
#include "ui/tableprinter.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <mutex>

// Turns the display type into what the printed title needs. One type sets the two-lap flag and
// three choose an overlay; the others leave both at their defaults. The laps and overlay options
// are copied whatever the type is.
PrintedMapView TfrmCarTracker::PrintedView() const
{
    PrintedMapView view;
    view.Options = StaticSettings.Overlay;
    view.CompareLap1 = Layer.CompareLap1;
    view.CompareLap2 = Layer.CompareLap2;
    switch (StaticSettings.DisplayType) {
    case MapDisplayType::Compare2Laps:
        view.Compare2Laps = true;
        break;
    case MapDisplayType::VsBestLap:
        view.Overlay = MapOverlay::BestLap;
        break;
    case MapDisplayType::VsBestSplits:
        view.Overlay = MapOverlay::BestSplits;
        break;
    case MapDisplayType::VsBestRollingLap:
        view.Overlay = MapOverlay::BestRollingLap;
        break;
    default:
        break;
    }
    return view;
}

// A zero argument means the default: left and top become the page margins, width and height the
// rest of the page. At 600 pixels per inch a left margin of half an inch is 300, and a page 5100
// wide leaves 4800. Without a paint device or a model it throws, so a caller has to expect an
// exception.
int TfrmCarTracker::PrintTrackMap(PrintCanvas& canvas, int left, int top, int width, int height)
{
    QPaintDevice* device = canvas.Painter().device();
    if (!device || !services_.Model)
        throw std::runtime_error("The map has no print job to draw on.");
    const int ppi = PrinterPixelsPerInch(*device);
    const int marginLeft = left != 0 ? left : RoundToInt(PrintMargins.Left * ppi);
    int titleTop = top != 0 ? top : RoundToInt(PrintMargins.Top * ppi);
    if (width == 0)
        width = canvas.PageWidth() - marginLeft;
    if (height == 0)
        height = canvas.PageHeight() - titleTop;
    const int h = canvas.TextHeight(QStringLiteral("X"));
    // The map begins two text lines below the top of the titles: with the titles at 300 and lines
    // of 40, that is 380.
    PrintTop = titleTop + 2 * h;
    // The member goes back to 0 in a destructor, so it is reset on a normal return and also when a
    // step below throws.
    struct PrintTopReset
    {
        int& printTop;
        ~PrintTopReset() { printTop = 0; }
    } reset{PrintTop};

    // The map is laid out for the page in lists of its own: the screen's layout stays as it is,
    // and a map that is not showing (a hidden tab) prints all the same.
    ReadMenu();
    RaceModel& model = Model();
    MapLayoutOptions options = LayoutOptions();
    options.PrintTop = PrintTop;
    options.PrinterTextHeight = h;
    // The layout works on this copy, and the drawing below gets it together with the two lists, so
    // the page's scale and points belong to each other.
    MapTransform transform = Transform;
    QList<QPoint> track;
    QList<QPoint> pit;
    {
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        // The two title lines are taken off the height: 3000 with lines of 40 leaves 2920. The
        // lock covers the layout alone and is released before the drawing.
        LayoutMap(transform, model.TrackMap, options, width, height - 2 * h, track, pit);
    }
    PrintedMapArea = QRect(left, top + h, width, height - 2 * h);
    // No label controls: the page places its labels from the sections' stored places.
    const StaticMapSources sources = DrawingSources(transform, track, pit);
    // Screen widths in pixels do not carry over to paper: 3 pixels are 1/32 inch at 96 per inch
    // but 1/200 at 600. So the page's line height and the window's font height go in along with
    // the track width.
    const PrintedMapPens pens = PrintedPensFor(StaticSettings.TrackWidth, h, QFontMetrics(font()).height());
    Layer.DrawTrackMapOnCanvas(sources, StaticSettings, canvas.Painter(), PrintedMapArea, pens);
    ShowRefusedComparison();
    if (!Layer.Caption.isEmpty())
        setWindowTitle(DrawnCaption());

    // The titles are drawn after the map, so its painting cannot cover them, and in colours set
    // here whatever the map used.
    canvas.brushColour = Qt::white;
    canvas.penColour = Qt::black;
    canvas.fontColour = Qt::black;
    const QString title = PrintedMapTitle(model, PrintedView());
    // The size is set before the title is measured, because the second line is placed one title
    // height below the first.
    SetPrintFontSize(canvas, 8);
    canvas.DrawText(marginLeft, titleTop, title);
    titleTop += canvas.TextHeight(title);
    canvas.DrawText(marginLeft, titleTop, PrintedMapSubtitle(model.ViewSession));
    return height + titleTop;
}

// False covers several endings: no model, a cancelled dialog, a car that cannot be compared, or a
// failed print job. Only the job itself is given the error text, so an empty text tells the caller
// that there is nothing to report. Without the dialog the printer is used as it was passed in.
bool TfrmCarTracker::PrintMapPage(QPrinter& printer, bool dialog, QString* error)
{
    if (!services_.Model)
        return false;
    if (dialog && !PickPrinter(printer, this))
        return false;
    // PrintTrackMap reads the menu again, but the car check and the job title need the settings
    // before any drawing begins.
    ReadMenu();
    RaceModel& model = Model();
    const OverlayOptions& overlay = StaticSettings.Overlay;
    if (overlay.Compare2Cars) {
        // A number counts only if its index also lies within the competitors of the session in
        // view; a number that is not found gives a negative index.
        const auto valid = [&model](const QString& number) {
            const int index = FindCompetitor(model, number, false);
            return index >= 0 && index < model.ViewCompetitors().size();
        };
        // Both cars are judged before either message, so a user with two wrong numbers is told
        // about both.
        const bool first = valid(overlay.RegNr1);
        const bool second = valid(overlay.RegNr2);
        if (!first || !second) {
            if (!first)
                ShowMessageBox(QStringLiteral("Car #1:") + overlay.RegNr1 +
                               QStringLiteral(" not valid for comparison"));
            if (!second)
                ShowMessageBox(QStringLiteral("Car #2:") + overlay.RegNr2 +
                               QStringLiteral(" not valid for comparison"));
            // Left checked, the item would stop the next print at the same test.
            if (QAction* item = MenuItem(QStringLiteral("mnuCompare2Cars")))
                item->setChecked(false);
            return false;
        }
    }
    const QString jobTitle = PrintedMapJobTitle(model, overlay.Compare2Cars, overlay.RegNr1);
    return PrintHeadedPages(
        printer, jobTitle, ReportPrintHeader(),
        [&](PrintCanvas& canvas, int y) {
            // The zero width and height let the map fill what the header left below y. The margin
            // is passed as a number and not as 0, because PrintTrackMap places the map's rectangle
            // by this argument itself.
            PrintTrackMap(canvas, RoundToInt(PrinterPixelsPerInch(printer) * PrintMargins.Left), y, 0, 0);
        },
        jobTitle, error);
}

void TfrmCarTracker::PrintFromMenu()
{
    QPrinter printer(QPrinter::HighResolution);
    QString error;
    // A cancelled dialog and a refused comparison also return false, but with an empty text, so no
    // error box follows them.
    if (!PrintMapPage(printer, true, &error) && !error.isEmpty())
        ShowMessageBox(QStringLiteral("Error Printing! ") + error, MessageIcon::Error);
}
