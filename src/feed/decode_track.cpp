#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/trackindexes.h"
#include "feed/trackmessage.h"
#include "model/customsections.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "model/trackrebuildsteps.h"

#include <exception>

namespace {

void Rebuild(RaceModel& model)
{
    RebuildTrack(model, true);
    LoadCustomSections(model);
}

void SplitBytes(FeedFields& fields, const QByteArray& bytes)
{
    fields.Split(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The names a track message gives, which change no placement.
void ApplyTrackNames(RaceModel& model, const QString& text, const TrackMessage& message)
{
    TTrackData& track = model.TrackModel;
    TSessionInfo& session = model.CurrentSession;
    track.LastTrackMessage = text;
    if (message.SessionCode != session.SessionCode)
        session.SessionCode = message.SessionCode;
    session.TrackName = message.TrackName;
    track.TrackName = message.TrackName;
    track.Venue = message.Venue;
}

// Whether the track in force was laid out by a message of the same layout as `message`: the
// last message applied, read again (with the same pit-lane name) for the comparison.
bool LayoutUnchanged(const RaceModel& model, const FeedFields& lastFields, const TrackMessage& message)
{
    if (model.TrackModel.LastTrackMessage.isEmpty() || model.TrackModel.Sections.isEmpty())
        return false;
    try {
        return SameTrackLayout(ReadTrackMessage(lastFields, model), message);
    } catch (const std::exception&) {
        return false;
    }
}

void ApplyTrackMessage(RaceModel& model, const QString& text, const TrackMessage& message)
{
    TTrackData& track = model.TrackModel;
    TSessionInfo& session = model.CurrentSession;

    ApplyTrackNames(model, text, message);
    session.TrackLength = message.TrackLength;

    track.Sections = message.Sections;
    track.SpeedTraps = message.SpeedTraps;
    track.TimeLines.clear();
    // The layout placed the lines just dropped: the next layout message is applied even if its
    // text is the same as before.
    track.LastTimelineMessage.clear();
    model.MinimumSectionTimes.resize(message.Sections.size());
    track.TrackLength = message.TrackLength;
    track.SectionCount = static_cast<int32_t>(message.Sections.size());
    if (message.PitLaneFound) {
        model.PitInLineName = message.PitInLine;
        model.PitOutLineName = message.PitOutLine;
    }
    track.LapSectionCount = message.Counts.LSections;
    track.SpeedTrapCount = message.Counts.SPSections;
    track.SectorCount = message.Counts.SSections;

    Rebuild(model);
    const bool namesChanged = ApplyDefaultControlNames(model);
    // Without a section at the start/finish line, or when default names took the place of others,
    // the placement is redone from the names now in force.
    if (!message.Placed || namesChanged)
        Rebuild(model);
}

} // namespace

// The custom track message, when one is set, stands for every received one. A message equal to
// the last one applied only refreshes the indexes, and so does one that changes only names (of the
// track, the venue or the session): the track is rebuilt only for a new layout. A new message is
// read whole before anything changes, so a damaged one leaves the track as it was and the same
// text is tried again when it is sent again.
int32_t DecodeTrack(FeedContext& context)
{
    RaceModel& model = context.Model;
    const bool custom = !model.CustomTrackMessage.isEmpty();
    const QString text = custom ? model.CustomTrackMessage : FeedText(context.Message.Message());
    if (text == model.TrackModel.LastTrackMessage) {
        RefreshTrackIndexes(model);
        return FeedResult::None;
    }

    FeedFields customFields;
    const QByteArray customBytes = custom ? text.toLatin1() : QByteArray();
    if (custom)
        SplitBytes(customFields, customBytes);
    const TrackMessage message = ReadTrackMessage(custom ? customFields : context.Message, model);
    const QByteArray lastBytes = model.TrackModel.LastTrackMessage.toLatin1();
    FeedFields lastFields;
    SplitBytes(lastFields, lastBytes);
    if (LayoutUnchanged(model, lastFields, message)) {
        ApplyTrackNames(model, text, message);
        RefreshTrackIndexes(model);
        return FeedResult::None;
    }
    ApplyTrackMessage(model, text, message);
    return FeedResult::None;
}
