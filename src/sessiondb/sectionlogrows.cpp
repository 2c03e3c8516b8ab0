#include "sessiondb/sectionlogrows.h"

#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/rounding.h"

namespace {

// The SectionLog table when rows are to be written to it.
SqlTable* SectionLog(const RaceModel& model)
{
    if (!model.DatabaseLoggingEnabled || !model.Database)
        return nullptr;
    SqlTable* table = model.Database->SectionLogTable.get();
    return table && table->isOpen() ? table : nullptr;
}

// The columns both rows share, after the first two and the car's driver and transponder.
void SetSectionColumns(SqlTable& t, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                       int64_t timeOfDay, int32_t lap)
{
    t.setField(u"Section", section);
    t.setField(u"TOD", static_cast<qlonglong>(timeOfDay));
    t.setField(u"SectionTime", times.SectionTime);
    t.setField(u"Lap", lap);
    t.setField(u"Status", times.Status.text());
    t.setField(u"LapStatus", car.LapStatus);
}

// Inserts a row with the session code and the car number, lets `fill` set the other columns and
// posts it. A failure drops the row, and with `report` sets the status line to the car number.
template <class Fill> void WriteRow(RaceModel& model, const TCompetitorInfo& car, bool report, Fill&& fill)
{
    SqlTable* table = SectionLog(model);
    if (!table)
        return;
    try {
        table->insert();
        table->setField(u"SessionCode", model.CurrentSession.SessionCode);
        table->setField(u"Number", car.Number);
        fill(*table);
        table->post();
    } catch (const std::exception&) {
        table->cancel();
        if (report)
            model.StatusLine = car.Number;
    }
}

} // namespace

void WriteSectionRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                     const TCrossingInfo& crossing, int32_t lap)
{
    WriteRow(model, car, true, [&](SqlTable& t) {
        // A table without these columns still gets the row; the status line tells.
        try {
            t.setField(u"Driver", car.DriverName);
        } catch (const SqlError&) {
            model.StatusLine = car.Number;
        }
        try {
            t.setField(u"TransponderID", car.TransponderID);
        } catch (const SqlError&) {
            model.StatusLine = car.Number;
        }
        const TSessionInfo& session = model.CurrentSession;
        int64_t elapsed = crossing.TimeOfDay - session.StartTimeOfDay;
        if (elapsed < 0)
            elapsed += UnitsPerDay(session);
        t.setField(u"ElapsedTime", static_cast<qlonglong>(elapsed));
        SetSectionColumns(t, car, section, times, crossing.TimeOfDay, lap);
        t.setField(u"TrackStatus", crossing.TrackStatus.text());
        t.setField(u"GapOnTrack", static_cast<qlonglong>(crossing.GapOnTrack));
        t.setField(u"PriorCar", crossing.PriorCar.text());
    });
}

void WriteLateEntryRow(RaceModel& model, const TCompetitorInfo& car, const QString& section, const TSectionTimes& times,
                       const TCrossingInfo& crossing, int32_t lap)
{
    WriteRow(model, car, false, [&](SqlTable& t) {
        const TSessionInfo& session = model.CurrentSession;
        t.setField(u"Driver", car.DriverName);
        t.setField(u"TransponderID", car.TransponderID);
        if (session.StartDateTime > 0) {
            const double units = (crossing.CrossingTime - session.StartDateTime) * double(UnitsPerDay(session));
            t.setField(u"ElapsedTime", static_cast<qlonglong>(TruncToInt64(units)));
        }
        SetSectionColumns(t, car, section, times, crossing.TimeOfDay, lap);
        t.setField(u"TrackStatus", session.TrackStatus);
        t.setField(u"GapOnTrack", car.GapOnTrack);
        t.setField(u"PriorCar", car.PriorCar);
    });
}
