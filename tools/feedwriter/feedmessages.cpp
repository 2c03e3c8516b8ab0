/*
 * Turns plain message structs into feed lines, one chain of writer calls per message. Fields have
 * no names on the wire, so the position of each call is its meaning: an unused field still needs
 * an Empty(), and adding or dropping a call shifts all that follow. The functions keep no state of
 * their own and check no values; what the writer does with negative numbers or separator bytes
 * applies to them as it stands.
 */
#include "feedwriter/feedmessages.h"

void WriteVersion(FeedLineWriter& out, std::string_view session, std::string_view text)
{
    out.Begin("V").Text("N").Text("1").Text(session).Text(FeedMajorVersion).Text(FeedMinorVersion).Text(text);
    out.Text(FeedProtocolVersion).End();
}

void WriteRunInformation(FeedLineWriter& out, const RunInformation& run)
{
    out.Begin("R").Empty().Hex(run.runNumber).Text(run.session).Text(run.eventName).Text(run.eventShortName);
    // A single char becomes a one-character view into the struct. Text copies it into the buffer
    // before returning, so the view need not outlive the call.
    out.Text(run.runName).Text(std::string_view(&run.runType, 1)).Hex(run.startUnixSeconds).End();
}

void WriteHeartbeat(FeedLineWriter& out, const Heartbeat& beat)
{
    out.Begin("H").Empty().Hex(beat.flagNumber).Text(beat.session).Text(std::string_view(&beat.trackStatus, 1));
    out.Hex(beat.unixSeconds).Hex(beat.elapsedMs);
    // Hex would write -1 as "FFFFFFFF", so the four-digit marker for no lap count is written as
    // text.
    if (beat.lapsToGo < 0)
        out.Text("FFFF");
    else
        out.Hex(beat.lapsToGo);
    // This is the last field, so leaving it out moves no other. A remaining time of 0 is still
    // written.
    if (beat.remainingMs >= 0)
        out.Hex(beat.remainingMs);
    out.End();
}

void WriteEntry(FeedLineWriter& out, const Entry& entry)
{
    out.Begin("E").Empty().Empty().Text(entry.session).Text(entry.number);
    // Zero counts as a transponder number and is written "0"; negative values leave the field
    // empty.
    out.HexOrEmpty(entry.transponder, entry.transponder >= 0);
    out.Text(entry.driverName).Hex(entry.startPosition).Hex(8);
    out.Text(entry.className).Empty().Text(entry.sponsor).Text(entry.group).Text(entry.vehicle).Text(entry.team);
    out.Text(entry.engine).Text(entry.nationality).Text(entry.extra).End();
}

void WriteCompletedLap(FeedLineWriter& out, const CompletedLap& lap)
{
    // An ordinary lap still gets field 1, as an empty text.
    out.Begin("C").Text(lap.update ? "U" : "").Text(lap.lapId).Text(lap.session).Hex(lap.rank).Text(lap.number);
    out.HexOrEmpty(lap.transponder, lap.transponder >= 0);
    out.Hex(lap.laps).Hex(lap.elapsedMs).Hex(lap.lastLapMs).Text(std::string_view(&lap.lapStatus, 1));
    out.Hex(lap.fastestMs).Hex(lap.fastestLap);
    out.Hex(lap.behindLeaderMs).Hex(lap.lapsBehindLeader).Hex(lap.behindNextMs).Hex(lap.lapsBehindNext);
    out.Hex(lap.overallRank);
    // Here zero also means no value, unlike the transponder test above, so the field is empty
    // until there is a best time.
    out.HexOrEmpty(lap.overallBestMs, lap.overallBestMs > 0);
    out.Text(lap.status).Text(std::string_view(&lap.trackStatus, 1)).Hex(lap.pitStops).Hex(lap.lastPitLap);
    out.HexOrEmpty(lap.startPosition, lap.startPosition > 0);
    out.Hex(lap.lapsLed).Text(lap.driverName).End();
}

void WriteSectionTime(FeedLineWriter& out, const SectionTime& section)
{
    out.Begin("S").Empty().Empty().Text(section.session).Text(section.number);
    out.HexOrEmpty(section.transponder, section.transponder >= 0);
    out.Text(section.section).Hex(section.timeOfDayMs).Hex(section.sectionMs).Hex(section.lapsCompleted).End();
}

void WriteLineCrossing(FeedLineWriter& out, const LineCrossing& crossing)
{
    out.Begin("L").Empty().Empty().Text(crossing.session).Text(crossing.number);
    out.HexOrEmpty(crossing.transponder, crossing.transponder >= 0);
    out.Text(crossing.line).Text(crossing.source).Hex(crossing.elapsedMs);
    out.Text(std::string_view(&crossing.trackStatus, 1)).Text(std::string_view(&crossing.crossingStatus, 1)).End();
}

void WriteFlag(FeedLineWriter& out, const FlagState& flag)
{
    out.Begin("F").Empty().Hex(flag.flagNumber).Text(flag.session).Text(std::string_view(&flag.flag, 1)).Empty();
    out.Hex(flag.greenMs).Hex(flag.greenLaps).Hex(flag.yellowMs).Hex(flag.yellowLaps).Hex(flag.redMs);
    // Three decimals are always written: 101.5 becomes "101.500".
    out.Hex(flag.yellows).Text(flag.leader).Hex(flag.leadChanges).Fixed(flag.averageSpeed, 3).End();
}

void WriteAnnouncement(FeedLineWriter& out, const Announcement& announcement)
{
    out.Begin("A").Text("N").Empty().Text(announcement.session).Hex(announcement.number).Empty();
    out.Text(announcement.priority).Hex(announcement.unixSeconds).Text(announcement.text).End();
}

void WriteWeather(FeedLineWriter& out, const WeatherReading& weather)
{
    out.Begin("W").Empty().Empty().Empty().Hex(weather.timeOfDayMs).Hex(weather.ambient).Hex(weather.humidity);
    out.Hex(weather.pressure).Hex(weather.windSpeed).Hex(weather.windDirection);
    // The count tells a reader where the pairs stop and the dew point begins, so it must equal the
    // number of pairs written below. It is decimal while the fields around it are hexadecimal: ten
    // pairs give "10", not "A".
    out.Decimal(int64_t(weather.temperatures.size()));
    for (const auto& t : weather.temperatures)
        out.Text(t.line).Hex(t.hundredthsCelsius);
    out.Hex(weather.dewPoint).Hex(weather.heatIndex).End();
}
