// The settings dialog's Graphing tab: a second face of the main graph window. Its radio groups,
// boxes and buttons click the graph's own menu items; its number boxes set the graph's line width,
// point size and laps to graph. The filler brings every control into step with the graph without
// running anything.

#include "app/setup/setupdialog.h"

#include "app/setup/core/mapsetup.h"
#include "app/setup/core/setupvalues.h"
#include "model/racemodel.h"
#include "reports/graphs/graphwindow.h"
#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Both items are read by their checked state rather than by whether the menu shows them. Section
// analysis being on reveals the section list; gap analysis being on reveals the gap base lap group
// and the btnAddVirtualCar button.
const QString SectionAnalysisItem = QStringLiteral("mnuSectionAnalysis");
const QString GapAnalysisItem = QStringLiteral("mnuGapAnalysis");

// Holds addresses, not copies, because the code tells the graph type group from the others by
// comparing with &GraphTypeRadio(). The order here is also the order in which the group boxes are
// laid out.
const GraphRadioBinding* const GraphRadios[] = {&GraphTypeRadio(), &BaseLapRadio(), &CompareLapRadio(),
                                                &GapBaseLapRadio()};

} // namespace

// Asks the service afresh on each call and keeps no pointer. A missing callback and a callback
// that returns null both come out as nullptr, so callers test the result before using it.
TfrmGraphAnalysis* TfrmSetup::GraphWindow() const
{
    return services_.graphWindow ? services_.graphWindow() : nullptr;
}

// Reads nothing from the graph: it only creates controls and registers them under their object
// names. It must run before tabGraphingShow and UpdateGraphVisibility, which look up the radio
// groups in those maps and use the result without a null test.
QWidget* TfrmSetup::BuildGraphingTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabGraphing"));
    tab->setToolTip(QStringLiteral("Graph settings."));
    auto* columns = new QHBoxLayout(tab);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    columns->addLayout(right, 1);

    for (const GraphRadioBinding* radio : GraphRadios) {
        auto* box = new QGroupBox(QString::fromLatin1(radio->caption), tab);
        box->setObjectName(QString::fromLatin1(radio->control));
        box->setToolTip(QString::fromLatin1(radio->hint));
        auto* layout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (size_t i = 0; i < radio->buttons.size(); ++i) {
            auto* button = new QRadioButton(QString::fromLatin1(radio->buttons[i]), box);
            // The button's id is its position in the binding. The same number later picks the
            // entry of radio.items in GraphRadioClicked, and GraphRadioIndex must return it for
            // the filler to find the button.
            group->addButton(button, int(i));
            layout->addWidget(button);
        }
        radios_.insert(box->objectName(), group);
        radioBoxes_.insert(box->objectName(), box);
        // idClicked follows a click, not a setChecked call, so filling the tab does not click
        // graph items. The lambda keeps the binding's address, so the binding has to outlive the
        // tab.
        connect(group, &QButtonGroup::idClicked, this, [this, radio](int index) { GraphRadioClicked(*radio, index); });
        (radio == &GraphTypeRadio() ? left : middle)->addWidget(box);
    }

    auto* options = new QGroupBox(QStringLiteral("Options"), tab);
    auto* optionLayout = new QVBoxLayout(options);
    for (const GraphBoxBinding& binding : GraphBoxBindings()) {
        auto* box = new QCheckBox(QString::fromLatin1(binding.caption), options);
        box->setObjectName(QString::fromLatin1(binding.control));
        boxes_.insert(box->objectName(), box);
        optionLayout->addWidget(box);
        // A binding without clicks gets no handler here, yet its box is still registered, filled
        // and shown or hidden like the rest.
        if (binding.clicks)
            connect(box, &QCheckBox::clicked, this, [this, item = QString::fromLatin1(binding.item)] {
                if (TfrmGraphAnalysis* graph = GraphWindow())
                    graph->ClickItem(item);
            });
    }
    right->addWidget(options);

    auto* numbers = new QFormLayout;
    // Kept so that UpdateGraphVisibility can hide the whole Max Laps row, its caption included,
    // instead of the edit alone.
    graphNumbers_ = numbers;
    // One handler serves the three boxes; GraphEditLeft tells them apart by object name, so a new
    // box here also needs a branch there and a line in tabGraphingShow.
    const auto edit = [this](QLineEdit* e) { GraphEditLeft(e); };
    AddEdit(numbers, "edtLineWidth", "Line Width", edit);
    AddEdit(numbers, "edtPointSize", "Point Size", edit);
    AddEdit(numbers, "edtMaxLaps", "Max Laps", edit);
    right->addLayout(numbers);

    auto* buttons = new QGridLayout;
    int n = 0;
    for (const GraphButtonBinding& binding : GraphButtonBindings()) {
        auto* button = new QPushButton(QString::fromLatin1(binding.caption), tab);
        button->setObjectName(QString::fromLatin1(binding.control));
        // An auto-default button in a QDialog can be pressed by Enter from a number box, which
        // would run a graph command by accident.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, item = binding.item] {
            TfrmGraphAnalysis* graph = GraphWindow();
            if (!graph)
                return;
            // A button bound to no item brings the graph window to the front. It is shown first,
            // since raise only changes the stacking order and does not make a hidden window
            // visible.
            if (!item) {
                graph->show();
                graph->raise();
                return;
            }
            graph->ClickItem(QString::fromLatin1(item));
        });
        // Two buttons to a row: the fourth (n = 3) lands in row 1, column 1, and the fifth (n = 4)
        // starts row 2.
        buttons->addWidget(button, n / 2, n % 2);
        ++n;
    }
    left->addLayout(buttons);
    left->addStretch(1);

    sectionList_ = new QListWidget(tab);
    sectionList_->setObjectName(QStringLiteral("SectionList"));
    sectionList_->setToolTip(QStringLiteral("Section to analyze"));
    connect(sectionList_, &QListWidget::itemClicked, this, &TfrmSetup::SelectSection);
    middle->addWidget(sectionList_, 1);
    // The groups keep their height while the section list is hidden.
    middle->addStretch(1);
    right->addStretch(1);
    return tab;
}

void TfrmSetup::tabGraphingShow()
{
    TfrmGraphAnalysis* graph = GraphWindow();
    if (!graph) {
        // With no graph window there is nothing to copy, so only the first graph type is selected
        // and the other controls stay as they are.
        if (QAbstractButton* first = radios_.value(QString::fromLatin1(GraphTypeRadio().control))->button(0))
            FillQuietly(first, true);
        return;
    }
    const ChartMenu& menu = graph->Menu();
    const auto on = [&menu](const QString& name) { return menu.On(name); };
    // button() returns null for an id the group does not have; that group then keeps its present
    // choice.
    for (const GraphRadioBinding* radio : GraphRadios)
        if (QAbstractButton* button =
                radios_.value(QString::fromLatin1(radio->control))->button(GraphRadioIndex(*radio, on)))
            FillQuietly(button, true);
    SetText("edtLineWidth", QString::number(graph->State.GraphLineWidth));
    SetText("edtPointSize", QString::number(graph->State.GraphPointSize));
    SetText("edtMaxLaps", QString::number(graph->State.MaxLapsToGraph));
    for (const GraphBoxBinding& binding : GraphBoxBindings())
        if (QCheckBox* box = boxes_.value(QString::fromLatin1(binding.control)))
            FillQuietly(box, menu.On(QString::fromLatin1(binding.item)));

    // The section list only grows; an entry is checked when its graph item is.
    if (services_.model) {
        QString checkedSection;
        for (const ChartMenuItem* item : menu.SectionItems())
            if (item->Checked)
                checkedSection = item->Caption;
        // Silences the list widget's own signals while rows are added and ticked. The list's model
        // still signals the view, so new rows appear as usual.
        const QSignalBlocker blocker(sectionList_);
        for (const QString& alias : GraphSectionEntries(services_.model->TrackModel.Sections)) {
            // Looking for an existing row first keeps repeated visits to the tab from adding the
            // same section twice.
            QList<QListWidgetItem*> found = sectionList_->findItems(alias, Qt::MatchExactly);
            QListWidgetItem* entry = found.isEmpty() ? nullptr : found.first();
            if (!entry) {
                // Passing the list as parent both appends the row and makes the list its owner.
                entry = new QListWidgetItem(alias, sectionList_);
                entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
                entry->setCheckState(Qt::Unchecked);
            }
            if (!checkedSection.isEmpty() && alias == checkedSection)
                entry->setCheckState(Qt::Checked);
        }
    }
    // Visibility comes last and depends only on the graph's menu, so hidden controls have been
    // filled too and are correct when they appear later.
    UpdateGraphVisibility(graph);
}

// Shared by the filler and by a click on the graph type group. The caller must pass a graph window
// that is not null.
void TfrmSetup::UpdateGraphVisibility(TfrmGraphAnalysis* graph)
{
    const ChartMenu& menu = graph->Menu();
    const bool gap = menu.On(GapAnalysisItem);
    // A binding marked always stays visible; the others follow whether the graph's menu shows
    // their item at the moment.
    for (const GraphBoxBinding& binding : GraphBoxBindings())
        if (QCheckBox* box = boxes_.value(QString::fromLatin1(binding.control)))
            box->setVisible(binding.always || menu.Shown(QString::fromLatin1(binding.item)));
    radioBoxes_.value(QString::fromLatin1(BaseLapRadio().control))->setVisible(menu.Shown(QStringLiteral("mnuSelectBaseLap")));
    radioBoxes_.value(QString::fromLatin1(CompareLapRadio().control))->setVisible(menu.Shown(QStringLiteral("mnuSelectLap")));
    radioBoxes_.value(QString::fromLatin1(GapBaseLapRadio().control))->setVisible(gap);
    sectionList_->setVisible(menu.On(SectionAnalysisItem));
    QWidget* tab = Tab(QStringLiteral("tabGraphing"));
    if (auto* button = tab->findChild<QPushButton*>(QStringLiteral("btnAddVirtualCar")))
        button->setVisible(gap);
    if (auto* button = tab->findChild<QPushButton*>(QStringLiteral("btnSetMinMax")))
        button->setVisible(menu.Shown(QStringLiteral("mnuSetMinMax")));
    if (QLineEdit* maxLaps = edits_.value(QStringLiteral("edtMaxLaps")))
        graphNumbers_->setRowVisible(maxLaps, menu.Shown(QStringLiteral("mnuMaxLaps")));
}

// The index is checked against items, not buttons, because items is the list it is about to read.
void TfrmSetup::GraphRadioClicked(const GraphRadioBinding& radio, int index)
{
    TfrmGraphAnalysis* graph = GraphWindow();
    if (!graph || index < 0 || size_t(index) >= radio.items.size())
        return;
    graph->ClickItem(QString::fromLatin1(radio.items[size_t(index)]));
    // Needed after the click only for the graph type group. The click has to come first, because
    // the visibility is read from the menu as the click leaves it.
    if (&radio == &GraphTypeRadio())
        UpdateGraphVisibility(graph);
}

// Text that is not a whole number changes nothing, and the box keeps what was typed until the next
// fill.
void TfrmSetup::GraphEditLeft(QLineEdit* edit)
{
    TfrmGraphAnalysis* graph = GraphWindow();
    const std::optional<int> value = edit ? ReadWholeNumber(edit->text()) : std::nullopt;
    if (!graph || !value)
        return;
    const QString name = edit->objectName();
    if (name == u"edtLineWidth") {
        // State is what tabGraphingShow reads back, and the chart is told separately. Setting only
        // one of them would let the box and the drawn lines disagree.
        graph->State.GraphLineWidth = *value;
        graph->Chart().SetAllLineWidths(*value);
    } else if (name == u"edtPointSize") {
        graph->State.GraphPointSize = *value;
        graph->Chart().SetAllPointSizes(*value);
    } else if (name == u"edtMaxLaps") {
        graph->State.MaxLapsToGraph = *value;
        graph->toggleChartMenuItem(QString());
    }
}

void TfrmSetup::SelectSection(QListWidgetItem* entry)
{
    {
        // All ticks are cleared before one is set, so at most one section is checked. The inner
        // scope ends the blocking before the graph is asked to do anything. A null entry just
        // clears the list.
        const QSignalBlocker blocker(sectionList_);
        for (int i = 0; i < sectionList_->count(); ++i)
            sectionList_->item(i)->setCheckState(Qt::Unchecked);
        if (entry)
            entry->setCheckState(Qt::Checked);
    }
    if (!entry)
        return;
    TfrmGraphAnalysis* graph = GraphWindow();
    QString itemName;
    if (graph) {
        // The graph makes its section items only as its menu opens: they are made first.
        graph->ppmChartPopup();
        for (const ChartMenuItem* item : graph->Menu().SectionItems()) {
            // Works on a copy, so the menu's caption keeps its shortcut mark: "Turn &3" becomes
            // "Turn 3" before it is compared with the row's text. Should several items match, the
            // last one is used.
            QString caption = item->Caption;
            if (const qsizetype amp = caption.indexOf(QLatin1Char('&')); amp >= 0)
                caption.remove(amp, 1);
            if (caption == entry->text())
                itemName = item->Name;
        }
    }
    // An empty name covers both a missing graph window and a section without a menu item.
    // Returning here is also what guarantees that graph is not null for the click below.
    if (itemName.isEmpty()) {
        ShowMessageBox(QStringLiteral("Section not found."));
        return;
    }
    graph->ClickItem(itemName);
}
