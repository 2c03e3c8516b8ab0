/*
 * Picks between the live model's lists and those of the replay state, according to the model's
 * current view source. The functions return references into the model and copy nothing, so a
 * caller that writes changes the chosen list itself. A reference goes on naming the list it was
 * taken from, so it has to be fetched again once the view source changes.
 */
#include "model/vieworderings.h"

#include <utility>

TArrayOfScoreboard& ViewOrdering(RaceModel& model, TArrayOfScoreboard RaceModel::*live)
{
    if (model.viewSource() != ViewSource::Replay)
        return model.*live;
    // The replay state keeps one list of every name.
    static constexpr std::pair<TArrayOfScoreboard RaceModel::*, TArrayOfScoreboard TReplayState::*> names[] = {
        {&RaceModel::MainOrder, &TReplayState::MainOrder},
        {&RaceModel::OverallRankOrder, &TReplayState::OverallRankOrder},
        {&RaceModel::RollingQualifyingOrder, &TReplayState::RollingQualifyingOrder},
        {&RaceModel::NonTowOrder, &TReplayState::NonTowOrder},
        {&RaceModel::LiveProjectedOrder, &TReplayState::LiveProjectedOrder},
        {&RaceModel::LastLapOrder, &TReplayState::LastLapOrder},
        {&RaceModel::TrackOrder, &TReplayState::TrackOrder},
        {&RaceModel::PitLaneOrder, &TReplayState::PitLaneOrder},
        {&RaceModel::LeaderTrackOrder, &TReplayState::LeaderTrackOrder},
    };
    // The member pointer serves as the lookup key. An ordering without a row in the table falls
    // through to the live list even during a replay, so a new replayed ordering needs its row
    // here.
    for (const auto& [liveName, replayName] : names)
        if (liveName == live)
            return model.ReplayState.*replayName;
    return model.*live;
}

const TArrayOfScoreboard& ViewOrdering(const RaceModel& model, TArrayOfScoreboard RaceModel::*live)
{
    // Only picks the list; nothing is written through it.
    return ViewOrdering(const_cast<RaceModel&>(model), live);
}

ArrayOfLeaders& ViewProjectedClassTable(RaceModel& model)
{
    return model.viewSource() == ViewSource::Replay ? model.ReplayState.ProjectedClassTable : model.ProjectedClassTable;
}

const TLapTimes& ViewSessionBestSections(const RaceModel& model)
{
    return model.viewSource() == ViewSource::Replay ? model.ReplayState.SessionBestSections : model.SessionBestSections;
}
