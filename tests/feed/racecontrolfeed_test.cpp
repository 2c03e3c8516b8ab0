#include <gtest/gtest.h>

#include "feed/feedbuffer.h"
#include "feed/feedresult.h"
#include "racefeedgen/racefeedgenerator.h"
#include "racefeedgen/racefeedsettings.h"
#include "support/feedsession.h"
#include "support/scopedlogfolder.h"

#include <string>

namespace {

// The announcements and weather readings of a generated race, decoded in feed order: every one is
// taken, the pits end open after the green flag, and each reading leaves a row and a log line.
TEST(RaceControlFeed, GeneratedAnnouncementsAndWeatherAreDecoded)
{
    RaceFeedSettings settings;
    settings.cars = 4;
    settings.hours = 1.5;
    settings.lines = 10;
    settings.sections = 8;
    const std::string feedText = GenerateRaceFeedText(settings);

    ScopedLogFolder logs;
    FeedSession feed;
    int announcements = 0;
    int readings = 0;
    size_t start = 0;
    while (start < feedText.size()) {
        const size_t end = feedText.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = feedText.substr(start, end + 2 - start);
        start = end + 2;
        if (!line.starts_with("$A") && !line.starts_with("$W"))
            continue;
        FeedBuffer buffer(line);
        const int32_t result = feed.Rig.ProcessMessage(buffer);
        SCOPED_TRACE(line);
        if (line[1] == 'A') {
            ++announcements;
            EXPECT_EQ(result, FeedResult::Announcement);
            EXPECT_TRUE(feed.Model.StatusLine.startsWith(QLatin1Char('['))) << feed.Model.StatusLine.toStdString();
        } else {
            ++readings;
            EXPECT_EQ(result, FeedResult::WeatherChanged);
            EXPECT_EQ(feed.Model.StatusLine, ">");
        }
    }
    ASSERT_GT(announcements, 2);
    ASSERT_GT(readings, 2);

    const TSessionInfo& session = feed.Model.CurrentSession;
    EXPECT_EQ(session.PitState, u'O');
    EXPECT_GT(session.AmbientTemp, 0);
    EXPECT_GT(session.Humidity, 0); // the generator writes hundredths of a percent: 42.28 for 42.28 %
    EXPECT_GT(session.Pressure, 90);
    EXPECT_GT(session.TrackTemp, session.AmbientTemp);
    EXPECT_FALSE(session.WindDirection.isEmpty());
    EXPECT_GT(session.WeatherTime, 0); // from the "TEMP:" announcements

    int withTemperature = 0;
    for (const TTimeLine& line : feed.Model.TrackModel.TimeLines)
        withTemperature += line.Temperature > 0 ? 1 : 0;
    EXPECT_EQ(withTemperature, 2);

    EXPECT_EQ(feed.WeatherRows().size(), readings);
    EXPECT_EQ(logs.WeatherLogLines().size(), readings + 1);
}

} // namespace
