/*
 * Connects the time cards to the main window: it supplies the callbacks a card reads from,
 * registers the factory that builds cards, and opens, finds or restores them. InstallTimeCards
 * puts the factory and the showTimeCard hook in place, and NewCard then makes cards through the
 * window set. The shared state is the TimeCards window group: its order decides which card counts
 * as the last one, and NewCard takes the next tag and position from it. A card is told apart by
 * its object name when restored and by its exact car-list text when opened.
 */
#include "reports/timecards/timecards.h"

#include "app/analysisframeservices.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/timecarddispatch.h"
#include "app/mainwindow.h"
#include "app/setup/setupwiring.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "reports/timecards/timecardwindow.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "ui/dbgrid.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kCardClass = QStringLiteral("TfrmTimeCard");
const QString kCardName = QStringLiteral("frmTimeCard");

} // namespace

TimeCardServices TimeCardServicesOf(TfrmMain& main, GridKind grid)
{
    TimeCardServices services;
    services.Model = &main.Model();
    services.Database = &TheSessionDatabase();
    services.Input = &main.Input();
    // The callbacks below may run after the main window is gone. The QPointer then reads null and
    // they fall back to plain defaults, whereas Model, Database and Input are bare pointers that
    // must outlive the window using them.
    QPointer<TfrmMain> owner(&main);
    services.windowColour = [owner] {
        return owner ? ColourToQColor(uint32_t(owner->Settings().Colours.Application)) : QColor(Qt::white);
    };
    services.titleColour = [owner] {
        return owner ? ColourToQColor(uint32_t(owner->Settings().Colours.Title)) : QColor(Qt::lightGray);
    };
    services.mainItemChecked = [owner](const QString& name) {
        const QAction* item = owner ? owner->Item(name) : nullptr;
        return item && item->isChecked();
    };
    // `grid` is captured by value and the settings are read at call time, so changed colours are
    // picked up the next time a window asks.
    services.gridStyle = [owner, grid] {
        return owner ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(), grid)
                     : GridStyleSettings();
    };
    services.revealWindow = [owner](QWidget* window) {
        if (WindowManagement* management = owner ? FindWindowManagement(*owner) : nullptr)
            management->ShowOrToggleWindow(window);
        else if (window)
            window->setVisible(!window->isVisible());
    };
    return services;
}

namespace {

TimeCardServices CardServicesOf(TfrmMain& main)
{
    TimeCardServices services = TimeCardServicesOf(main, GridKind::TimeCard);
    // Only the cards get this callback. TfrmTimeCard::UpdateMenuItem calls it after a rebuild to
    // fill the F6 page of the setup reports again.
    QPointer<TfrmMain> owner(&main);
    services.tabF6Show = [owner] {
        if (owner)
            FillSetupReportPage(*owner, ReportPage::F6);
    };
    return services;
}

QList<TfrmTimeCard*> Cards(TfrmMain& main)
{
    QList<TfrmTimeCard*> cards;
    // A group entry of another class becomes a null in the list, so callers test each pointer
    // before using it.
    for (AnalysisWindow* window : main.Windows().Group(WindowGroup::TimeCards))
        cards.append(dynamic_cast<TfrmTimeCard*>(window));
    return cards;
}

// The first name "frmTimeCard_<n>" that no card has.
QString FreeCardName(const QList<TfrmTimeCard*>& cards)
{
    // Gaps are filled: with frmTimeCard_1 and frmTimeCard_3 open the result is frmTimeCard_2. The
    // loop ends because the list is finite.
    for (int n = 1;; ++n) {
        const QString name = kCardName + QLatin1Char('_') + QString::number(n);
        if (std::none_of(cards.begin(), cards.end(),
                         [&name](const TfrmTimeCard* card) { return card && card->objectName() == name; }))
            return name;
    }
}

// A new card, named `name` or else with the first free name.
TfrmTimeCard* NewCard(TfrmMain& main, const QList<TfrmTimeCard*>& cards, const QString& name = QString())
{
    if (!main.Windows_)
        return nullptr;
    StartupWindowEntry entry;
    entry.ClassName = kCardClass;
    entry.ObjectName = name.isEmpty() ? FreeCardName(cards) : name;
    entry.Caption = QStringLiteral("Time Card");
    const MadeWindow made = main.Windows_->Make(entry);
    auto* card = dynamic_cast<TfrmTimeCard*>(made.Entry);
    if (!card) {
        // The factory gave nothing or a window of another class. Deleting a null Object is
        // harmless.
        delete made.Object;
        return nullptr;
    }
    // The next number after the card before it, 10 pixels right of and below it.
    const TfrmTimeCard* previous = nullptr;
    for (qsizetype i = cards.size() - 1; i >= 0 && !previous; --i)
        previous = cards[i];
    if (previous) {
        // A previous card with tag 3 at (100, 80) gives tag 4 at (110, 90). The tag is separate
        // from the number in the name: frmTimeCard_7 restored as the first card gets tag 1.
        card->SetTag(previous->Tag() + 1);
        card->move(previous->pos() + QPoint(10, 10));
    } else {
        card->SetTag(int(cards.size()) + 1);
    }
    // Cards() reads this group, so a card left out of it would not be found again by its car list
    // or its name.
    main.Windows().AddToGroup(WindowGroup::TimeCards, card);
    return card;
}

} // namespace

void AddCarToLastTimeCard(TfrmMain& main, const QString& number)
{
    const QList<AnalysisWindow*> cards = main.Windows().Group(WindowGroup::TimeCards);
    // Walks from the newest card back and stops at the first visible one; hidden cards are passed
    // over.
    for (qsizetype i = cards.size() - 1; i >= 0; --i) {
        auto* card = dynamic_cast<TfrmTimeCard*>(cards[i]);
        if (card && card->isVisible()) {
            card->AddCarToTimeCard(number);
            return;
        }
    }
    if (main.TimeCards().hooks.showTimeCard)
        main.TimeCards().hooks.showTimeCard(number);
}

TfrmTimeCard* ShowTimeCard(TfrmMain& main, const QString& carList)
{
    const QList<TfrmTimeCard*> cards = Cards(main);
    TfrmTimeCard* card = nullptr;
    for (TfrmTimeCard* open : cards) {
        // The text is compared as it stands, so "12,34" and "34,12" open two cards.
        if (open && open->CarListText == carList) {
            card = open;
            // A visible floating card is hidden and shown again, which rebuilds it.
            CardServicesOf(main).revealWindow(card);
            break;
        }
    }
    if (!card)
        card = NewCard(main, cards);
    if (!card)
        return nullptr;
    card->raise();
    // Set again even for a card found by this text, because hiding it above can run the close
    // handling in hideEvent, which clears the list.
    card->CarListText = carList;
    card->show();
    // RefreshTimeCard copies this check into the table's options, so it has to be off first for
    // the car list to decide what is shown.
    card->SetChecked(QStringLiteral("mnuShowAll"), false);
    card->RefreshTimeCard(carList);
    card->Grid().setFocus();
    return card;
}

TfrmTimeCard* ReopenTimeCard(TfrmMain& main, const QString& name, const IniFile& ini)
{
    const QList<TfrmTimeCard*> cards = Cards(main);
    const QString prefix = kCardName + QLatin1Char('_');
    // Only the success flag of toInt is used: "frmTimeCard_12" passes, while "frmTimeCard" and
    // "frmTimeCard_a" are turned away.
    bool numbered = false;
    if (name.startsWith(prefix))
        name.mid(prefix.size()).toInt(&numbered);
    if (!numbered || std::any_of(cards.begin(), cards.end(),
                                 [&name](const TfrmTimeCard* card) { return card && card->objectName() == name; }))
        return nullptr;
    TfrmTimeCard* card = NewCard(main, cards, name);
    if (!card)
        return nullptr;
    // Docked where it sat (the dock host's pages make the host), else floating at its place.
    card->LoadSettings(ini, QString());
    if (card->isWindow())
        card->show();
    card->SetChecked(QStringLiteral("mnuShowAll"), false);
    // CarListText was filled by LoadSettings above, through the card's loadSettings callback.
    card->RefreshTimeCard(card->CarListText);
    return card;
}

void SetTimeCardOption(TfrmMain& main, const QString& itemName, bool checked)
{
    const bool rebuilds = itemName == QLatin1String("mnuLiveUpdate") || itemName == QLatin1String("mnuShowSpeed");
    static const QStringList columnItems = {QStringLiteral("mnuTrackSections"),
                                            QStringLiteral("mnuTrackTrapSections"),
                                            QStringLiteral("mnuPitSections"),
                                            QStringLiteral("mnuLogicalSections"),
                                            QStringLiteral("mnuIntermediateSections"),
                                            QStringLiteral("mnuCustomSections"),
                                            QStringLiteral("mnuWeather"),
                                            QStringLiteral("mnuCarColorRows"),
                                            QStringLiteral("mnuExcludeTowLaps"),
                                            QStringLiteral("mnuIncludeInvalid")};
    QList<TfrmTimeCard*> targets = Cards(main);
    // The settings holder is not taken from the group, so it is looked up by its bare name. If it
    // is missing, the null entry is skipped in the loop.
    if (main.Windows_)
        targets.prepend(dynamic_cast<TfrmTimeCard*>(main.Windows_->Find(kCardName)));
    for (TfrmTimeCard* card : targets) {
        if (!card)
            continue;
        // The check goes first because both UpdateMenuItem and ResetColumns work from the checks.
        card->SetChecked(itemName, checked);
        // A hidden card has no cars: a rebuild would make it an all-cars card.
        if (rebuilds && card->isVisible() && card->Tag() >= 0)
            card->UpdateMenuItem();
        else if (columnItems.contains(itemName))
            card->ResetColumns();
    }
}

void InstallTimeCards(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(kCardClass, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        // An empty result makes NewCard return null instead of building a card without its main
        // window.
        if (!owner)
            return MadeWindow{};
        auto* card = new TfrmTimeCard(MainWindowFrameServices(*owner), CardServicesOf(*owner), parent);
        card->setObjectName(entry.ObjectName);
        // The creation handler reads the settings from the program settings file, by the card's
        // own name.
        card->LoadSettingsFrom(QString());
        // A new card shows its own table, so a check taken from the settings must not claim that a
        // query is shown.
        card->SetChecked(QStringLiteral("mnuCustomQuery"), false);
        return MadeWindow{card, card};
    });
    // Turns a null card into an exception, so whoever calls the hook has to be ready for one.
    main.TimeCards().hooks.showTimeCard = [owner](const QString& carList) {
        if (!owner || !ShowTimeCard(*owner, carList))
            throw std::runtime_error("no time card");
    };
}
