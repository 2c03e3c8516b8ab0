// The map window edited with the mouse and the keys: the drags of the map image (turn, scale, pan,
// a timing line's temperature label), the double click, the keys of the window's own image, the
// drag of the flag picture and of the label controls, and the custom-label commands.

#include "trackmap/trackmapwindow.h"

#include "model/racemodel.h"
#include "trackmap/mapprompts.h"
#include "trackmap/staticmap.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

namespace {

// The tag of a label control (the index of its section or custom label) and its section's name.
constexpr char kMapLabelTag[] = "mapLabelTag";
// The section's name is kept beside the index because the index alone goes stale when the section
// list changes; ReleaseLabel compares the name before it writes a place.
constexpr char kMapLabelSection[] = "mapLabelSection";
// ReleaseLabel tells a custom label from a section label by finding this text in the control's
// object name, so the name given to a control decides where its dropped place is stored.
const QString kCustomLabelName = QStringLiteral("CustomLabel_");

// The most custom labels one command adds (each asks for its caption).
constexpr int kMostCustomLabelsAdded = 100;

// Both commands that add labels, addCustomLabel and ClearCustomLabels, refuse through this box, so
// the number it names is the one they check against.
void RefuseTooManyCustomLabels()
{
    ShowMessageBox(QStringLiteral("At most %1 labels can be added at once.").arg(kMostCustomLabelsAdded),
                   MessageIcon::Warning);
}

// The position stays in the coordinates of the widget that got the event, which for the map image
// are image pixels.
MapPointer MapEditPointerOf(const QMouseEvent& event)
{
    MapPointer pointer;
    pointer.At = event.position().toPoint();
    pointer.Ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    pointer.Shift = event.modifiers().testFlag(Qt::ShiftModifier);
    pointer.Alt = event.modifiers().testFlag(Qt::AltModifier);
    // Left is the button that caused this event, while Middle is read from the buttons held down.
    // During a move Qt names no causing button, so Left is false there even while the left button
    // is held, and Middle stays true for a middle drag. On the middle button's own release Middle
    // is already false.
    pointer.Left = event.button() == Qt::LeftButton;
    pointer.Middle = event.buttons().testFlag(Qt::MiddleButton);
    return pointer;
}

// Qt delivers these four types as QMouseEvent, which is what makes the casts in MouseEditingEvent
// valid. A type that arrives as another event class must not be added here.
bool IsMapEditMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// The result is in the parent's coordinates, as pos() is. Halves are cut to whole pixels: a
// control at (10, 20) that is 31 wide and 14 high has its centre at (25, 27).
QPoint MapEditCentreOf(const QWidget& control)
{
    return control.pos() + QPoint(control.width() / 2, control.height() / 2);
}

} // namespace

// The checks are read afresh at each call, so a layout follows the menu without a copy to keep in
// step. The two print fields are left alone here; PrintTrackMap fills them in on its own copy.
MapLayoutOptions TfrmCarTracker::LayoutOptions() const
{
    MapLayoutOptions options;
    options.AutoResize = Checked(QStringLiteral("mnuAutoresize"));
    options.CircleTrack = Checked(QStringLiteral("mnuCircleTrack"));
    options.CounterClockwise = Checked(QStringLiteral("mnuCounterClockwise"));
    return options;
}

// Meant to run once, after the two images exist: a second call would build another popup and
// connect the add and clear items again, so that one click would ask twice.
void TfrmCarTracker::InstallMouseEditing()
{
    // A click gives the map image the keys (its own keys come before the menu's shortcuts).
    imgWTrack->setFocusPolicy(Qt::ClickFocus);
    // A plain QLabel has no drag of its own, so the window filters the picture's mouse events and
    // moves it itself.
    imgFlag->installEventFilter(this);

    // One popup serves the custom labels. Its commands take no argument and read
    // SelectedLabelIndex instead, so that index has to be set before the popup opens.
    mnuCustomLabel = new QMenu(this);
    mnuCustomLabel->setObjectName(QStringLiteral("mnuCustomLabel"));
    // The member pointer is copied into the connected lambda, because this helper's parameters are
    // gone by the time the action is triggered. With the window as context, Qt drops the
    // connection when the window goes.
    const auto item = [this](const char* name, const char* caption, void (TfrmCarTracker::*command)()) {
        QAction* action = mnuCustomLabel->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    item("mnuEditLabel", "Edit", &TfrmCarTracker::EditCustomLabel);
    item("mnuCustomFont", "Font", &TfrmCarTracker::SetIndividualCustomFont);
    item("mnuDeleteLabel", "Delete", &TfrmCarTracker::DeleteCustomLabel);
    item("mnuGPSLocation", "GPS Location", &TfrmCarTracker::mnuGPSLocationClick);

    // A menu without the item leaves the command unconnected instead of failing; the same holds
    // for the clear item below.
    if (QAction* add = MenuItem(QStringLiteral("mnuAddCustom")))
        connect(add, &QAction::triggered, this, [this] { addCustomLabel(); });
    if (QAction* clear = MenuItem(QStringLiteral("mnuClearCustomLabels")))
        connect(clear, &QAction::triggered, this, [this] { ClearCustomLabels(); });
}

void TfrmCarTracker::DiscardLabels(QList<QLabel*>& labels)
{
    // A placement may run from a label's own mouse event: the control is freed after it.
    for (QLabel* label : labels) {
        // Deletion waits for the event loop, so the control is hidden now or it would still be
        // seen beside its successor.
        label->hide();
        // Until it is deleted the control remains a child of the image. Without its name, a search
        // by object name cannot find it in place of a new control of the same name.
        label->setObjectName(QString());
        label->deleteLater();
    }
    // The list is emptied at once, so nobody reaches a dying control through it, and names
    // numbered by the list's size start from 0 again.
    labels.clear();
}

// The section name decides the kind of control: with a name it is a section label that can be
// dragged, and with an empty one it also gets the custom label popup. In both cases the event
// filter brings the mouse events to the window.
void TfrmCarTracker::AttachLabelHandlers(QLabel* control, int tag, const QString& sectionName)
{
    control->setProperty(kMapLabelTag, tag);
    control->installEventFilter(this);
    if (!sectionName.isEmpty()) {
        control->setProperty(kMapLabelSection, sectionName);
        return;
    }
    // With this policy Qt emits the signal used below instead of handing the right click to the
    // control's own menu event.
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control, tag](const QPoint& at) {
        // The tag is the one given when the handlers were attached. If the labels shift in their
        // list, a control has to be attached anew to point at its label again. popup returns at
        // once, so the index is set before it.
        SelectedLabelIndex = tag;
        mnuCustomLabel->popup(control->mapToGlobal(at));
    });
}

// The context points at the window's own transform and point lists, so an edit changes them in
// place, while the menu options and the image size are copies of this moment. It is therefore
// built anew for each mouse event and not kept. The lock is handed on, not taken here.
MapEditContext TfrmCarTracker::EditContext(const QWidget* image)
{
    MapEditContext context;
    context.Model = services_.Model;
    context.Lock = services_.Lock;
    context.Transform = &Transform;
    context.TrackScreenPoints = &TrackScreenPoints;
    context.PitScreenPoints = &PitScreenPoints;
    context.Layout = LayoutOptions();
    context.Image = image->size();
    return context;
}

void TfrmCarTracker::ApplyEditSteps(const MapEditSteps& steps)
{
    // Marked before the steps, so that a relayout or redraw asked for in the same call already
    // finds the mark. It is set even when no step is asked for.
    Layer.StaticMapDirty = true;
    if (steps.SaveDefinition)
        SaveTrackDefinition();
    if (steps.Relayout)
        FormResize();
    if (steps.RedrawStatic)
        RedrawStatic();
}

// Returning true ends the event here, and false lets it go on to the widget. The cases are tried
// in order: the image being drawn on, the keys of the window's own image, the flag picture, then
// controls that carry a tag. The first two can be the same label, told apart by event type.
bool TfrmCarTracker::MouseEditingEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;

    // The map image: its events go on to the image after the handlers.
    if (label == imgTrack() && IsMapEditMouseEvent(type)) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const MapPointer pointer = MapEditPointerOf(mouse);
        if (type == QEvent::MouseButtonPress) {
            MouseEditing.Press(EditContext(label), pointer);
        } else if (type == QEvent::MouseMove) {
            // Moves without a pressed button are dropped here. ApplyEditSteps marks the static map
            // stale whatever the steps say, so letting them through would do that for each hover
            // over the map.
            if (MouseEditing.ButtonDown())
                ApplyEditSteps(MouseEditing.Move(EditContext(label), pointer));
        } else if (type == QEvent::MouseButtonRelease) {
            // The steps are kept in a variable because their message is shown last: the box is
            // modal, and by then the edit has been applied and other windows have been brought
            // forward.
            const MapEditSteps steps = MouseEditing.Release(EditContext(label), pointer);
            ApplyEditSteps(steps);
            if (isWindow() && Checked(QStringLiteral("mnuStayOnTop")) && services_.BringCustomWindowsToFront)
                services_.BringCustomWindowsToFront();
            if (steps.Message)
                ShowMessageBox(*steps.Message, MessageIcon::Information);
        } else {
            // Qt reports the second press of a double click as this type, so MouseEditing.Press is
            // not called for it, though the release that follows still reaches
            // MouseEditing.Release.
            imgTrackDblClick();
        }
        return false;
    }
    // Qt first offers a key as ShortcutOverride. Claiming it there makes Qt send it as an ordinary
    // KeyPress instead of running a menu shortcut. So Ctrl+H comes here twice: the first time it
    // is only claimed, the second time it acts.
    if (label == imgWTrack && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        if (!MapKeyDown(key, type == QEvent::KeyPress))
            return false;
        // For ShortcutOverride Qt looks at the accepted flag, so returning true without it would
        // leave the key to the menu's shortcut.
        event->accept();
        return true;
    }

    // The flag picture: dragged anywhere over the map.
    if (label == imgFlag && IsMapEditMouseEvent(type) && type != QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<const QMouseEvent&>(*event).position().toPoint();
        if (type == QEvent::MouseButtonPress) {
            FlagDragX = at.x();
            FlagDragY = at.y();
        } else if (type == QEvent::MouseMove) {
            // A value of -1 means that no drag is on. The pointer is measured from the picture's
            // own corner, so the shift is its distance from the grabbed point: grabbed at (5, 5),
            // a picture at (100, 50) with the pointer now at (12, 9) moves to (107, 54), and the
            // grabbed point is under the pointer again.
            if (FlagDragX != -1 && FlagDragY != -1)
                imgFlag->move(imgFlag->pos() + at - QPoint(FlagDragX, FlagDragY));
        } else {
            FlagDragX = -1;
            FlagDragY = -1;
            // ApplyOptions moves a shown picture to these two values, so without storing them the
            // next change of options would undo the drag.
            Options.FlagLeft = imgFlag->x();
            Options.FlagTop = imgFlag->y();
        }
        return true;
    }

    // A section or custom label control.
    if (!label->property(kMapLabelTag).isValid() || !IsMapEditMouseEvent(type) || type == QEvent::MouseButtonDblClick)
        return false;
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QPoint at = mouse.position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        // With Ctrl the press only notes the pointer in MouseEditing. SelectedLabel is not set, so
        // no label drag starts from it.
        if (mouse.modifiers().testFlag(Qt::ControlModifier)) {
            MouseEditing.LastMouseX = at.x();
            MouseEditing.LastMouseY = at.y();
        } else {
            SelectedLabelIndex = label->property(kMapLabelTag).toInt();
            // Only the left button drags: the right one opens the popup.
            if (mouse.button() == Qt::LeftButton) {
                // SelectedLabel marks a running drag. Moves and releases without it change
                // nothing, so a right click cannot store a place.
                SelectedLabel = label;
                LabelGrabX = at.x();
                LabelGrabY = at.y();
            }
        }
    } else if (type == QEvent::MouseMove) {
        // The grabbed point of the label stays under the pointer, by the same sum as for the flag
        // picture.
        if (SelectedLabel)
            label->move(label->pos() + at - QPoint(LabelGrabX, LabelGrabY));
    } else if (SelectedLabel) {
        ReleaseLabel(label);
    }
    return true;
}

// Ends a drag by turning the control's screen position into map coordinates, which stay valid when
// the map is turned or scaled. If the transform yields no point, nothing is stored; the relayout
// and the save run in either case, even after a click without a move.
void TfrmCarTracker::ReleaseLabel(QLabel* label)
{
    // Cleared before the relayout, which may discard the very control being dropped and would
    // leave this pointer dangling.
    SelectedLabel = nullptr;
    const int tag = label->property(kMapLabelTag).toInt();
    // The two kinds store different points of the control. At (100, 40) and 60 by 20 pixels, a
    // custom label stores the map point under (130, 50), a section label the one under (100, 40).
    if (label->objectName().contains(kCustomLabelName)) {
        // A custom label is placed centred on its point.
        if (const std::optional<QPoint> point = Transform.ScreenToMap(MapEditCentreOf(*label));
            point && tag >= 0 && tag < Definition.CustomLabels.size()) {
            Definition.CustomLabels[tag].X = point->x();
            Definition.CustomLabels[tag].Y = point->y();
        }
    } else if (const std::optional<QPoint> point = Transform.ScreenToMap(label->pos()); point && services_.Model) {
        // A section label is placed with its top-left corner on its point: the corner is stored,
        // so the label stays where it was dropped. The section is found again by its name when the
        // feed changed the list meanwhile.
        std::unique_lock<std::mutex> lock;
        // Without a mutex the lock object stays empty and releases nothing. It ends with this
        // branch, before the relayout and the save: std::mutex is not recursive, so holding it
        // there would hang if either of them locks it too.
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        QList<TSectionData>& sections = Model().TrackModel.Sections;
        const QString name = label->property(kMapLabelSection).toString();
        // The tag counts only while the section at that index still has the control's name. If a
        // section was put in front, a label with tag 2 now belongs to index 3: the name at 2
        // differs, the index becomes -1 and the loop below searches.
        qsizetype index = tag >= 0 && tag < sections.size() && sections[tag].Name == name ? tag : -1;
        // The search stops at the first section of that name. If the name is gone, the index stays
        // -1 and the dropped place is not stored.
        for (qsizetype i = 0; index < 0 && i < sections.size(); ++i)
            if (sections[i].Name == name)
                index = i;
        if (index >= 0) {
            sections[index].X = point->x();
            sections[index].Y = point->y();
        }
    }
    FormResize();
    SaveTrackDefinition();
}

// With act false it only tells whether the key belongs to the map and changes nothing. The claim
// and the later press run through the same conditions, so they agree as long as the menu does.
// False leaves the key to others. Shift is not looked at, so Ctrl+Shift+S counts as Ctrl+S.
bool TfrmCarTracker::MapKeyDown(const QKeyEvent& key, bool act)
{
    const bool ctrl = key.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = key.modifiers().testFlag(Qt::AltModifier);
    // At most one of the two is set: invert names an item whose check is flipped, click one whose
    // command is run. Alt+G flips mnuGPS and Ctrl+Alt+G flips mnuGPSAllCars, while G alone sets
    // neither.
    const char* invert = nullptr;
    const char* click = nullptr;
    switch (key.key()) {
    case Qt::Key_G:
        if (alt)
            invert = ctrl ? "mnuGPSAllCars" : "mnuGPS";
        break;
    case Qt::Key_H:
        if (ctrl && !alt)
            click = "mnuHideCar";
        break;
    case Qt::Key_S:
        if (ctrl && !alt)
            click = "mnuSideBySide";
        break;
    case Qt::Key_T:
        if (alt && !ctrl)
            invert = "mnuHighlightTeamCars";
        break;
    default:
        break;
    }
    QAction* item = MenuItem(QString::fromLatin1(invert ? invert : click ? click : ""));
    if (!item)
        return false;
    if (!act)
        return true;
    // An inverted check runs no click handler; the next refresh reads it.
    if (invert)
        item->setChecked(!item->isChecked());
    else
        item->trigger();
    return true;
}

void TfrmCarTracker::imgTrackDblClick()
{
    // The new angle is worked out from the current one, so repeated double clicks go on from
    // wherever the map stands. The relayout has to follow because the screen points depend on the
    // angle.
    Transform.Angle = AngleAfterDoubleClick(Transform.Angle);
    FormResize();
}

// --- Custom labels ---------------------------------------------------------------------------------

void TfrmCarTracker::AppendCustomLabel()
{
    // The label is appended before it is counted, so the count is its own number: after three
    // labels the prompt is titled Custom Label 4 and offers 4 as the caption. Laying out the map
    // is left to the caller, which may add several labels first.
    Definition.CustomLabels.append(TLabelLocations{});
    const QString count = QString::number(Definition.CustomLabels.size());
    TLabelLocations& label = Definition.CustomLabels.back();
    label.Caption = InputBox(QStringLiteral("Custom Label ") + count, QStringLiteral("Label"), count);
    label.Font = Options.CustomFont;
}

void TfrmCarTracker::addCustomLabel()
{
    const QString answer = InputBox(QStringLiteral("Add Custom Labels"),
                                    QStringLiteral("Number of labels to add (") +
                                        QString::number(Definition.CustomLabels.size()) + QStringLiteral("+)"),
                                    QStringLiteral("1"));
    // An answer that is not a whole number counts as 1, and zero or a negative number adds
    // nothing. Above the limit the command is refused as a whole instead of adding the first
    // hundred.
    const int count = MapPromptWholeNumber(answer).value_or(1);
    if (count > kMostCustomLabelsAdded) {
        RefuseTooManyCustomLabels();
        return;
    }
    for (int i = 0; i < count; ++i)
        AppendCustomLabel();
    FormResize();
}

// Yes leaves the count at 0, so the common code below removes every label. No asks for a new
// count, and the same code then cuts or extends the list to it.
void TfrmCarTracker::ClearCustomLabels()
{
    qsizetype count = 0;
    if (!AskYesNo(QStringLiteral("Clear Custom Labels"),
                  QStringLiteral("Clear all custom labels? This will delete all custom labels. No to change the "
                                 "number of custom labels without deleting all existing labels."))) {
        const int controls = int(CustomLabelControls.size());
        const QString answer = InputBox(QStringLiteral("Set Number of Custom Labels"),
                                        QStringLiteral("Enter number of custom labels"), QString::number(controls));
        // Text that is not a whole number falls back to the number of controls on the map, and so
        // does a negative number below.
        count = MapPromptWholeNumber(answer).value_or(controls);
        if (count < 0)
            count = controls;
        // The limit applies to the labels to be added, not to the total: with 20 labels, 120 is
        // accepted and 121 is refused.
        if (count - Definition.CustomLabels.size() > kMostCustomLabelsAdded) {
            RefuseTooManyCustomLabels();
            return;
        }
    }
    // At most one of the two steps runs. Going from 5 to 3 drops the last two labels, going from 5
    // to 7 asks for two captions, and an equal count does neither.
    if (Definition.CustomLabels.size() > count)
        Definition.CustomLabels.resize(count);
    while (Definition.CustomLabels.size() < count)
        AppendCustomLabel();
    SaveTrackDefinition();
    FormResize();
}

// The index is left over from the last press or popup and can outlive its label: with three labels
// and index 2, deleting that label leaves two, and the index fails the test. Each command of the
// popup asks here before it uses the index.
bool TfrmCarTracker::HasSelectedCustomLabel() const
{
    return SelectedLabelIndex >= 0 && SelectedLabelIndex < Definition.CustomLabels.size();
}

void TfrmCarTracker::EditCustomLabel()
{
    if (!HasSelectedCustomLabel())
        return;
    // Copied before the modal prompt, so that the title, the label and the control all go by one
    // index. The title counts from 1.
    const int index = SelectedLabelIndex;
    TLabelLocations& label = Definition.CustomLabels[index];
    label.Caption =
        InputBox(QStringLiteral("Custom Label ") + QString::number(index + 1), QStringLiteral("Label"), label.Caption);
    // Controls and labels are separate lists, and the controls may be fewer. Without a control the
    // caption is still kept in the definition.
    if (index < CustomLabelControls.size())
        CustomLabelControls[index]->setText(label.Caption);
    FormResize();
}

void TfrmCarTracker::SetIndividualCustomFont()
{
    if (!HasSelectedCustomLabel())
        return;
    const int index = SelectedLabelIndex;
    TLabelLocations& label = Definition.CustomLabels[index];
    QLabel* control = index < CustomLabelControls.size() ? CustomLabelControls[index] : nullptr;
    // The dialog opens with the font in sight: the control's if there is one, then the label's
    // own, then the common custom font.
    const QFont current = control      ? control->font()
                          : label.Font ? MapLabelQFont(*label.Font)
                                       : StaticSettings.CustomFont;
    // No font means that the dialog was cancelled, and both the control and the stored font stay
    // as they were.
    const std::optional<QFont> font = PickFont(current, this);
    if (!font)
        return;
    if (control)
        control->setFont(*font);
    // A QFont carries no colour, so the colour is taken over from the label's own font or, failing
    // that, from the common custom font.
    label.Font = MapFontFromQFont(*font, label.Font ? label.Font->Color : Options.CustomFont.Color);
    RedrawStatic();
}

void TfrmCarTracker::DeleteCustomLabel()
{
    if (!HasSelectedCustomLabel())
        return;
    const int index = SelectedLabelIndex;
    // The labels behind the removed one move down by one: deleting index 1 of four makes the old 2
    // and 3 the new 1 and 2. Control tags still hold the old numbers at this point.
    Definition.CustomLabels.removeAt(index);
    FormResize();
}

// Offers the GPS position of the label's centre, asks for another and converts the answer back to
// the screen and then to the map. It needs the label's control, because the offered position is
// measured from it. Nothing is stored before the last conversion succeeds, so leaving either
// prompt keeps the label as it was.
void TfrmCarTracker::mnuGPSLocationClick()
{
    if (!HasSelectedCustomLabel() || SelectedLabelIndex >= CustomLabelControls.size() || !services_.Model)
        return;
    const int index = SelectedLabelIndex;
    MapGpsReference gps;
    {
        // The reference is copied under the lock, and the lock is released before the prompts.
        // Otherwise whoever shares the mutex would wait for as long as the user types.
        std::unique_lock<std::mutex> lock;
        if (services_.Lock)
            lock = std::unique_lock(*services_.Lock);
        gps = Model().TrackMap.Gps;
    }
    const std::optional<QPoint> reference = GpsReferencePoint(gps, TrackScreenPoints);
    if (!reference)
        return;
    QLabel* control = CustomLabelControls[index];
    // Without a scale there is no conversion: nothing is asked.
    const std::optional<GpsPosition> offered =
        ScreenPointGps(gps, *reference, MapEditCentreOf(*control), Transform.MapScale);
    if (!offered)
        return;
    // The offered number is written in the user's locale with up to 15 significant digits, as many
    // as a double holds reliably, so taking the offer unchanged moves the label hardly at all.
    // Text that is not a number is reported and ends the command.
    const auto askDegrees = [](const char* prompt, double offered) -> std::optional<double> {
        const QString text = InputBox(QStringLiteral("Label GPS Location"), QString::fromLatin1(prompt),
                                      QLocale().toString(offered, 'g', 15));
        const std::optional<double> degrees = MapPromptDecimal(text);
        if (!degrees)
            ReportMapPromptNotANumber(text, false);
        return degrees;
    };
    const std::optional<double> longitude = askDegrees("Enter GPS Longitude", offered->Longitude);
    if (!longitude)
        return;
    const std::optional<double> latitude = askDegrees("Enter GPS Latitude", offered->Latitude);
    if (!latitude)
        return;
    // The way back uses the GPS copy and the reference point taken before the prompts, so a change
    // in the feed meanwhile does not shift the result.
    const std::optional<QPoint> screen =
        GpsScreenPoint(gps, *reference, GpsPosition{*longitude, *latitude}, Transform.MapScale);
    // Either conversion can fail, to the screen or to the map, and both failures end in the
    // message below.
    const std::optional<QPoint> point = screen ? Transform.ScreenToMap(*screen) : std::nullopt;
    if (!point) {
        ShowMessageBox(QStringLiteral("The GPS location lies far outside the map; the label stays."),
                       MessageIcon::Warning);
        return;
    }
    Definition.CustomLabels[index].X = point->x();
    Definition.CustomLabels[index].Y = point->y();
    // The stored point is the label's centre, so the corner lies half the size before it: a 60 by
    // 20 control centred on (200, 90) goes to (170, 80).
    control->move(*screen - QPoint(control->width() / 2, control->height() / 2));
    FormResize();
    SaveTrackDefinition();
}

// --- The compare map's label controls ------------------------------------------------------------

QLabel* SectionLabelControls::Control(int index) const
{
    // Controls are found by their tag, not by their place in the list. The validity test matters
    // because an invalid QVariant converts to 0, so an untagged control would pass for index 0.
    for (QLabel* label : map_.SectionLabels) {
        const QVariant tag = label->property(kMapLabelTag);
        if (tag.isValid() && tag.toInt() == index)
            return label;
    }
    return nullptr;
}

// Gives the top-left corner in the image's coordinates, or nothing while no control has been made
// for the index.
std::optional<QPoint> SectionLabelControls::Find(int index) const
{
    const QLabel* label = Control(index);
    return label ? std::optional<QPoint>(label->pos()) : std::nullopt;
}

// Makes an empty box at the given corner of the image; the text and the fitting size come from
// Update. The image is the Qt parent and owns the control, while SectionLabels keeps a plain
// pointer.
void SectionLabelControls::Create(int index, QPoint topLeft, uint32_t colour)
{
    QLabel* image = map_.imgTrack();
    if (!image || !map_.services_.Model)
        return;
    const QList<TSectionData>& sections = map_.Model().TrackModel.Sections;
    auto* control = new QLabel(image);
    // The number is the list's size, not the section's index; the tag carries the index. The name
    // lacks the custom label text, so ReleaseLabel stores a drop with the sections.
    control->setObjectName(QStringLiteral("SectionLabel_") + QString::number(map_.SectionLabels.size()));
    control->setFont(map_.StaticSettings.MapFont);
    // Without this a QLabel does not paint its Window colour, and the box would let the map show
    // through.
    control->setAutoFillBackground(true);
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, ColourToQColor(colour));
    palette.setColor(QPalette::WindowText, ColourToQColor(map_.StaticSettings.MapFontColor));
    control->setPalette(palette);
    control->move(topLeft);
    map_.AttachLabelHandlers(control, index, index < sections.size() ? sections[index].Name : QString());
    // A child added to a parent that is already showing stays hidden until it is shown. Raising it
    // puts it above the controls made earlier.
    control->show();
    control->raise();
    map_.SectionLabels.append(control);
}

void SectionLabelControls::Update(int index, const MapLabelLook& look, QPoint topLeft)
{
    QLabel* label = Control(index);
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ColourToQColor(look.Colour));
    palette.setColor(QPalette::WindowText, ColourToQColor(look.TextColour));
    label->setPalette(palette);
    // A control the default labels made is transparent: here it is the coloured box itself.
    label->setAutoFillBackground(true);
    // The text is set first because adjustSize takes the size from it. Resizing keeps the corner,
    // so the move can come last.
    label->setText(look.Text);
    label->adjustSize();
    label->move(topLeft);
}
