#pragma once

// The stint report's editors: edit, insert and delete the stint of a report row, and remove every
// car's empty pit stops. Each asks its questions first (through the prompts given, which a test
// scripts), then changes the live stints (model/stints.h) holding InputBusy while it writes and
// InputLock around its writes of the model, recounts the car, rewrites the current session's
// Stints rows (the table's one writer, sessiondb/stintrows.h) and refills the report's table.
//
// A row's stint is found by its car and stint index and checked against the row's start lap, end
// lap and driver: a row gone stale changes nothing. A question cancelled cancels the whole command:
// nothing changes.

#include "reports/timecards/core/stintreporttable.h"

#include <QString>

#include <functional>
#include <optional>

class FeedInput;
class RaceModel;

// How the editors ask.
struct StintEditPrompts
{
    // An input box: the answer, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)> input;
    // A message box.
    std::function<void(const QString& text)> message;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString& caption, const QString& text)> yesNo;
};

class StintEditing
{
public:
    // All outlive the editor.
    StintEditing(RaceModel& model, FeedInput& input, StintReportTable& table);

    // The report's car options for the refill after a change.
    StintReportOptions Options;

    // Edits the row's stint: with no field the start lap, start time of day, driver, end lap and
    // end time of day; "TOD_IN"/"Lap_IN" the start lap and time of day, "Elapsed_IN" the start
    // lap and session time, "TOD_OUT"/"Lap_OUT" and "Elapsed_OUT" the same for the end, "Driver"
    // the driver. True when the stint changed.
    bool Edit(const StintRowKey& row, const QString& field, const StintEditPrompts& prompts);
    // Inserts a stint behind the row's stint. True when one was inserted; a new stint that would not
    // start after the row's stint (its start lap and start time) is refused with a message, as the
    // row's stint would end before it starts.
    bool Insert(const StintRowKey& row, const StintEditPrompts& prompts);
    // Deletes the row's stint after confirmation. The Stints rows are rewritten after any attempt.
    bool Delete(const StintRowKey& row, const StintEditPrompts& prompts);
    // Removes every car's pit stops of pit-lane time 0; returns the number of cars changed.
    int RemoveEmptyPitStops();

    // The text of a time (time units) in a prompt, and an answer read back (nullopt: no time).
    QString TimeText(int64_t units) const;
    std::optional<int64_t> ReadTime(const QString& text) const;

private:
    // The index of the row's stint; -1 when the car or a matching stint is not there.
    int StintOf(const StintRowKey& row, int& carIndex) const;

    RaceModel& model_;
    FeedInput& input_;
    StintReportTable& table_;
};
