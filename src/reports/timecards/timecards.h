#pragma once

// Opening the time cards: the factory of "TfrmTimeCard" (the settings holder "frmTimeCard" made at
// start-up, and every card), ShowTimeCard behind the main window's time-card hook, which the
// results grid, the analysis windows and the "Time Card" command call, and the settings dialog's
// one call that changes an option of every card.

#include "grids/core/gridcellstyle.h"

#include <QString>

class IniFile;
class TfrmMain;
class TfrmTimeCard;
struct TimeCardServices;

// What a report window of the time cards' kind reads of the main window; its grid colouring as
// that of `grid`.
TimeCardServices TimeCardServicesOf(TfrmMain& main, GridKind grid);

// Registers the factory and fills the main window's ShowTimeCard hook.
void InstallTimeCards(TfrmMain& main);

// Opens the card of a car-list text ("12", "12,34"), or brings forward the card opened for
// exactly that text. Returns the card; null when none could be made.
TfrmTimeCard* ShowTimeCard(TfrmMain& main, const QString& carList);

// A card kept by the settings, made again under its saved name at start-up: where it sat, its
// placement and its cars from `ini`. Nothing happens when a card of that name is open already or
// the name is no card's. Returns the card; null when none was made.
TfrmTimeCard* ReopenTimeCard(TfrmMain& main, const QString& name, const IniFile& ini);

// Adds the car to the most recently opened time card that is showing; without one, opens or brings
// forward the car's own card.
void AddCarToLastTimeCard(TfrmMain& main, const QString& number);

// The settings dialog's card option `itemName` (a popup item's name) for the settings holder and
// every card. Live Update and Show as Speed rebuild the visible cards; a hidden card only takes the
// state. The column options reset every card's columns.
void SetTimeCardOption(TfrmMain& main, const QString& itemName, bool checked);
