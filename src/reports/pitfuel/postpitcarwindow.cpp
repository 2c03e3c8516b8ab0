/*
 * Builds the post-pit window and moves its texts between the controls and PostPitForm, which does
 * the calculating. Each user action follows the same path: the edits are copied into the form's
 * texts, one form method runs, and the texts are copied back to the edits. The first marker sample
 * shows the main track map's colour, and both samples take their size from that map, while the
 * second sample's colour is kept by this window and passed to the form. The install function at
 * the end supplies the links to the main window, the maps and the pit-stops page.
 */
#include "reports/pitfuel/postpitcarwindow.h"

#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/optioncommands.h"
#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "reports/pitfuel/pitstopspage.h"
#include "shared/inifile.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace {

// The edits and the texts of the form they show.
struct PostPitEditField
{
    // The edit's object name, which is also its key in edits_.
    const char* name;
    // A pointer to member, so that one loop can read or write any of the texts through
    // form_.Texts.
    QString PostPitTexts::*text;
};

// Each name here needs an edit made with AddEdit in the constructor. ReadTexts and ShowTexts use
// the result of Edit() unchecked, and Edit() gives null for an unknown name. The car number box is
// not in the table, as it is a combo box and is copied separately.
constexpr PostPitEditField kPostPitEditFields[] = {
    {"edtPostPitCar", &PostPitTexts::TeamCar},
    {"edtPostPitStart", &PostPitTexts::Start},
    {"edtPostPitRange", &PostPitTexts::Range},
    {"edtPostPitEnd", &PostPitTexts::End},
    {"edtPostPit2Car", &PostPitTexts::SecondCar},
    {"edtPostPit2Start", &PostPitTexts::SecondStart},
    {"edtPostPit2Range", &PostPitTexts::SecondRange},
    {"edtPostPit2End", &PostPitTexts::SecondEnd},
    {"edtCustomFuelCapacity", &PostPitTexts::Capacity},
    {"edtCustomFuelUsed", &PostPitTexts::Used},
    {"edtCustomFuelAvailable", &PostPitTexts::Available},
    {"edtCustomGreenEconomy", &PostPitTexts::Green},
    {"edtCustomGreenPerLap", &PostPitTexts::GreenPerLap},
    {"edtCustomGreenPerTank", &PostPitTexts::GreenPerTank},
    {"edtCustomYellowEconomy", &PostPitTexts::Yellow},
    {"edtCustomYellowPerLap", &PostPitTexts::YellowPerLap},
    {"edtCustomYellowPerTank", &PostPitTexts::YellowPerTank},
};

// The marker samples are circles.
class PostPitSample : public ShapeWidget
{
public:
    using ShapeWidget::ShapeWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::black);
        painter.setBrush(BrushColor());
        // The outline is one pixel wide and reaches one pixel past the rectangle, so a 10 pixel
        // widget gets a 9 pixel circle that still fits inside.
        const int side = std::min(width(), height()) - 1;
        painter.drawEllipse(QRect(0, 0, side, side));
    }
};

} // namespace

void PostPitCarBox::showPopup()
{
    // The callback runs before the base class opens the list, so the popup already shows the
    // refilled items.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// The form is built from services_.Form after the argument has been moved into services_. This
// relies on services_ being declared before form_ in the class.
TfrmPostPitCar::TfrmPostPitCar(PostPitWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), services_(std::move(services)), form_(services_.Form)
{
    setObjectName(QStringLiteral("frmPostPitCar"));
    setWindowTitle(QStringLiteral("Post Pit Car"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Giving the layout its parent here makes it the window's layout, which AddEdit fetches
    // through layout(). It has to exist before the first AddEdit.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);

    AddEdit(QStringLiteral("edtPostPitCar"), QStringLiteral("Team Car"), 0, 0);
    AddEdit(QStringLiteral("edtPostPitStart"), QStringLiteral("Post Pit Time"), 0, 2);
    AddEdit(QStringLiteral("edtPostPitRange"), QStringLiteral("Range"), 0, 4);
    AddEdit(QStringLiteral("edtPostPitEnd"), QStringLiteral("End"), 0, 6);
    shpPPS = new PostPitSample(this);
    shpPPS->setObjectName(QStringLiteral("shpPPS"));
    labPPS = new QLabel(QStringLiteral("Post Pit Car"), this);
    labPPS->setObjectName(QStringLiteral("labPPS"));
    grid->addWidget(labPPS, 0, 8);
    grid->addWidget(shpPPS, 0, 9);

    AddEdit(QStringLiteral("edtPostPit2Car"), QStringLiteral("Post Pit Car"), 1, 0);
    AddEdit(QStringLiteral("edtPostPit2Start"), QStringLiteral("Post Pit Time"), 1, 2);
    AddEdit(QStringLiteral("edtPostPit2Range"), QStringLiteral("Range"), 1, 4);
    AddEdit(QStringLiteral("edtPostPit2End"), QStringLiteral("End"), 1, 6);
    shpPPS2 = new PostPitSample(this);
    shpPPS2->setObjectName(QStringLiteral("shpPPS2"));
    // Without a shared car store the sample falls back to the fixed colour 0xFF.
    shpPPS2->SetBrushColor(ColourToQColor(uint32_t(services_.Form.Cars ? services_.Form.Cars->SecondColour : 0xFF)));
    Label1 = new QLabel(QStringLiteral("Post Pit Car"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(Label1, 1, 8);
    grid->addWidget(shpPPS2, 1, 9);

    auto* labCustomCar = new QLabel(QStringLiteral("Car #"), this);
    labCustomCar->setObjectName(QStringLiteral("labCustomCar"));
    cbxCarNumber = new PostPitCarBox(this);
    cbxCarNumber->setObjectName(QStringLiteral("cbxCarNumber"));
    cbxCarNumber->setEditable(true);
    cbxCarNumber->setEditText(QStringLiteral("Select Car"));
    cbxCarNumber->onDropDown = [this] {
        // The typed text is saved because clearing and refilling the list changes it: the first
        // item added to an empty combo box becomes the current one and replaces the text in the
        // edit.
        const QString current = cbxCarNumber->currentText();
        cbxCarNumber->clear();
        cbxCarNumber->addItems(form_.CarNumbers());
        cbxCarNumber->setEditText(current);
    };
    // The activated signal comes only from a user's choice, so refilling the list in onDropDown
    // does not select a car.
    connect(cbxCarNumber, &QComboBox::activated, this, [this](int) { SelectCar(); });
    grid->addWidget(labCustomCar, 2, 0);
    grid->addWidget(cbxCarNumber, 2, 1);
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    grid->addWidget(btnApply, 3, 0, 1, 2);
    AddEdit(QStringLiteral("edtCustomFuelCapacity"), QStringLiteral("Capacity"), 2, 2);
    AddEdit(QStringLiteral("edtCustomFuelUsed"), QStringLiteral("Used"), 3, 2);
    AddEdit(QStringLiteral("edtCustomFuelAvailable"), QStringLiteral("Available"), 4, 2);
    const char* titleNames[] = {"labMPG", "labGPL", "labLPT"};
    for (int i = 0; i < 3; ++i) {
        auto* title = new QLabel(this);
        title->setObjectName(QLatin1String(titleNames[i]));
        titles_.insert(title->objectName(), title);
        // The three titles stand in columns 5 to 7, above the economy, per-lap and per-tank edits.
        // AddEdit places each of those edits one column to the right of the column it is given, 4
        // to 6.
        grid->addWidget(title, 2, 5 + i);
    }
    AddEdit(QStringLiteral("edtCustomGreenEconomy"), QStringLiteral("Green"), 3, 4, QStringLiteral("0.000"));
    AddEdit(QStringLiteral("edtCustomGreenPerLap"), QString(), 3, 5, QStringLiteral("0.000"));
    AddEdit(QStringLiteral("edtCustomGreenPerTank"), QString(), 3, 6, QStringLiteral("00.00"));
    AddEdit(QStringLiteral("edtCustomYellowEconomy"), QStringLiteral("Yellow"), 4, 4, QStringLiteral("0.000"));
    AddEdit(QStringLiteral("edtCustomYellowPerLap"), QString(), 4, 5, QStringLiteral("0.000"));
    AddEdit(QStringLiteral("edtCustomYellowPerTank"), QString(), 4, 6, QStringLiteral("00.00"));
    // The titles come from the form and are read again at each show, so a change made while the
    // window was hidden is picked up. At least three strings are expected.
    const QStringList titles = form_.EconomyTitles();
    for (int i = 0; i < 3; ++i)
        titles_.value(QLatin1String(titleNames[i]))->setText(titles.at(i));

    ppmPPS = new QMenu(this);
    ppmPPS->setObjectName(QStringLiteral("ppmPPS"));
    ppmPPS->addAction(QStringLiteral("Set Width"), this, [this] { SetPPSWidth(); });
    ppmPPS->addAction(QStringLiteral("Set Color"), this, [this] { SetColor(); });
    // The labels are watched as well as the samples, so a right click on either opens the popup.
    for (QWidget* widget : std::initializer_list<QWidget*>{shpPPS, shpPPS2, labPPS, Label1})
        widget->installEventFilter(this);
    // The second row reaches the maps as it is typed; its times when they are left.
    connect(Edit(QStringLiteral("edtPostPit2Car")), &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.SetSecondCar(text); });
    resize(618, 139);
}

// Makes one edit and, if a label is given, its caption to the left. The name serves three
// purposes: object name, key for Edit(), and the value by which EditLeft chooses the form method.
// A renamed edit must therefore be changed in the field table and in EditLeft too.
QLineEdit* TfrmPostPitCar::AddEdit(const QString& name, const QString& label, int row, int column, const QString& text)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    edits_.insert(name, edit);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, column);
        grid->addWidget(edit, row, column + 1);
    } else {
        // Without a caption the edit still goes to column + 1, which keeps the captioned and
        // uncaptioned edits of the fuel rows in line.
        grid->addWidget(edit, row, column + 1);
    }
    // This signal comes when the user presses Return or leaves the edit, not from setText, so
    // writing results back in ShowTexts does not start another calculation.
    connect(edit, &QLineEdit::editingFinished, this, [this, name] { EditLeft(name); });
    return edit;
}

// Has to run before a form method that works on the texts, otherwise the form would calculate with
// what was typed before the last exchange.
void TfrmPostPitCar::ReadTexts()
{
    for (const PostPitEditField& field : kPostPitEditFields)
        form_.Texts.*field.text = Edit(QLatin1String(field.name))->text();
    form_.Texts.Car = cbxCarNumber->currentText();
}

void TfrmPostPitCar::ShowTexts()
{
    for (const PostPitEditField& field : kPostPitEditFields) {
        QLineEdit* edit = Edit(QLatin1String(field.name));
        // Only a text that differs is set, because setText moves the cursor to the end and drops
        // the selection even when the text is the same.
        if (edit->text() != form_.Texts.*field.text)
            edit->setText(form_.Texts.*field.text);
    }
    if (cbxCarNumber->currentText() != form_.Texts.Car)
        cbxCarNumber->setEditText(form_.Texts.Car);
}

void TfrmPostPitCar::SizeSamples()
{
    // The map's size is used as a radius, so a size of 5 gives a sample 10 pixels wide. A size of
    // 0 or less is raised to 1 pixel below.
    const int side = 2 * (services_.mapSize ? services_.mapSize() : 5);
    for (ShapeWidget* sample : {shpPPS, shpPPS2})
        sample->setFixedSize(std::max(side, 1), std::max(side, 1));
}

void TfrmPostPitCar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The map's colour and size are taken afresh at each show, as they can be changed from the map
    // while this window is hidden.
    if (services_.mapColour)
        shpPPS->SetBrushColor(ColourToQColor(uint32_t(services_.mapColour())));
    SizeSamples();
    // The edits are read before form_.Show() so that the form starts from what they hold, and its
    // results then go back into them.
    ReadTexts();
    form_.Show();
    ShowTexts();
    const QStringList titles = form_.EconomyTitles();
    titles_.value(QStringLiteral("labMPG"))->setText(titles.at(0));
    titles_.value(QStringLiteral("labGPL"))->setText(titles.at(1));
    titles_.value(QStringLiteral("labLPT"))->setText(titles.at(2));
}

// Passes the edit that was left to the form method that recalculates the values depending on it.
// The second row's start and range share one method, with true passed only for its end. The second
// car's edit has no branch, since its number already reaches the form on every text change; here
// it is only read and shown again.
void TfrmPostPitCar::EditLeft(const QString& name)
{
    ReadTexts();
    if (name == QLatin1String("edtPostPitStart"))
        form_.StartLeft();
    else if (name == QLatin1String("edtPostPitRange"))
        form_.RangeLeft();
    else if (name == QLatin1String("edtPostPitEnd"))
        form_.EndLeft();
    else if (name == QLatin1String("edtPostPit2Start") || name == QLatin1String("edtPostPit2Range"))
        form_.SecondLeft(false);
    else if (name == QLatin1String("edtPostPit2End"))
        form_.SecondLeft(true);
    else if (name == QLatin1String("edtPostPitCar"))
        form_.TeamCarLeft();
    else if (name == QLatin1String("edtCustomFuelCapacity") || name == QLatin1String("edtCustomFuelUsed"))
        form_.CapacityOrUsedLeft();
    else if (name == QLatin1String("edtCustomFuelAvailable"))
        form_.AvailableLeft();
    else if (name.startsWith(QLatin1String("edtCustomGreen")) || name.startsWith(QLatin1String("edtCustomYellow"))) {
        // The name is split into its row and its column: "edtCustomYellowPerTank" gives green =
        // false and PerTank. A name with neither ending counts as the economy edit.
        const bool green = name.startsWith(QLatin1String("edtCustomGreen"));
        const EconomyEdit edit = name.endsWith(QLatin1String("PerLap"))    ? EconomyEdit::PerLap
                                 : name.endsWith(QLatin1String("PerTank")) ? EconomyEdit::PerTank
                                                                           : EconomyEdit::Economy;
        form_.EconomyLeft(green, edit);
    }
    ShowTexts();
}

void TfrmPostPitCar::SelectCar()
{
    ReadTexts();
    form_.SelectCar();
    ShowTexts();
}

void TfrmPostPitCar::Apply()
{
    ReadTexts();
    form_.Apply();
    ShowTexts();
}

void TfrmPostPitCar::ShowTeamCar(const QString& number)
{
    QLineEdit* edit = Edit(QStringLiteral("edtPostPitCar"));
    // The focus check keeps the tick from overwriting a number while it is being typed. As setText
    // does not raise editingFinished, the form's TeamCarLeft is not run by this.
    if (!edit->hasFocus() && edit->text() != number)
        edit->setText(number);
}

void TfrmPostPitCar::SetPPSWidth()
{
    if (services_.setMapSize)
        services_.setMapSize();
    // The size is read back from the map, so the samples follow whatever the map's command left
    // there.
    SizeSamples();
}

void TfrmPostPitCar::SetColor()
{
    // The first sample's colour belongs to the map: the map's command changes it and the sample
    // then reads it back. With no sample pressed yet, ActiveShape is null and nothing happens.
    if (ActiveShape == shpPPS) {
        if (services_.setMapColour)
            services_.setMapColour();
        if (services_.mapColour)
            shpPPS->SetBrushColor(ColourToQColor(uint32_t(services_.mapColour())));
    } else if (ActiveShape == shpPPS2) {
        // The second colour is chosen here. No value comes back when nothing was picked, and then
        // both the sample and the form keep the old colour.
        if (const std::optional<QColor> colour = PickColour(shpPPS2->BrushColor(), this)) {
            shpPPS2->SetBrushColor(*colour);
            form_.SetSecondColour(int32_t(QColorToColour(*colour)));
        }
    }
}

bool TfrmPostPitCar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Any button marks the pressed sample as the one the popup's colour command works on. This
        // is done before the popup opens.
        if (watched == shpPPS || watched == shpPPS2)
            ActiveShape = static_cast<ShapeWidget*>(watched);
        if (press->button() == Qt::RightButton) {
            ppmPPS->popup(press->globalPosition().toPoint());
            // The right press is consumed here; other presses go on to the widget.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the form into line with the second row after its controls were filled from the settings.
// The calls stand in for the user typing the car, leaving the start or range edit, and picking a
// colour.
void TfrmPostPitCar::SecondMarkerFromControls()
{
    ReadTexts();
    form_.SetSecondCar(form_.Texts.SecondCar);
    form_.SecondLeft(false);
    form_.SetSecondColour(int32_t(QColorToColour(shpPPS2->BrushColor())));
    ShowTexts();
}

bool TfrmPostPitCar::SaveSettings(IniFile& ini, const QString&, QString* error)
{
    return SaveFormSettings(this, ini, true, false, {}, error);
}

void TfrmPostPitCar::LoadSettings(const IniFile& ini, const QString&)
{
    // The controls are loaded first, because the next call takes the car, times and colour from
    // them.
    LoadFormSettings(this, ini, true, false);
    SecondMarkerFromControls();
}

void InstallPostPitCar(TfrmMain& main)
{
    // The factory and the hooks outlive this call, so they hold a guarded pointer that turns null
    // once the main window is destroyed. Each of them tests it before use.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmPostPitCar"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        PostPitWindowServices services;
        // A reference into services, so everything set through it must be in place before services
        // is moved into the window below.
        PostPitContext& form = services.Form;
        form.Model = &owner->Model();
        form.Settings = &owner->Settings();
        form.Cars = &SharedPostPitCars(*owner);
        form.InputLock = &owner->Input().InputLock;
        form.Prompts = DialogUserPrompts();
        form.setTeamCar = [owner] {
            if (owner)
                owner->ValueCommands().SetTeamCar(false);
        };
        form.refreshPitStops = [owner] {
            // The page is looked up at each call and redrawn only while it is visible.
            if (auto* page = owner ? owner->findChild<PitStopsPage*>() : nullptr; page && page->isVisible())
                page->ShowTab();
        };
        services.mapColour = [owner] {
            // The map is looked up at each call instead of being kept, since maps can come and go
            // while this window lives. With no map, the defaults of a fresh MapOptions are used.
            TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
            return map ? map->Options.PostPitCarColor : MapOptions().PostPitCarColor;
        };
        services.mapSize = [owner] {
            TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
            return map ? map->Options.PostPitSize : MapOptions().PostPitSize;
        };
        services.setMapColour = [owner] {
            // Without a main map the command does nothing.
            if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
                map->SetPPSColor();
        };
        services.setMapSize = [owner] {
            if (TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr)
                map->setPostPitSize();
        };
        auto* window = new TfrmPostPitCar(std::move(services), parent);
        // The start-up entry's name and caption replace the ones set in the constructor.
        window->setObjectName(entry.ObjectName);
        window->setWindowTitle(entry.Caption);
        return MadeWindow{window, window};
    });
    main.Display().hooks.showPostPitCar = [owner](const QString& number) {
        // The window is searched for by name at every call. If it is not found, or is of another
        // type, the number is dropped.
        if (auto* window = owner ? dynamic_cast<TfrmPostPitCar*>(owner->Windows().Find(QStringLiteral("frmPostPitCar")))
                                 : nullptr)
            window->ShowTeamCar(number);
    };
}
