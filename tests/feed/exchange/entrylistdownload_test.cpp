/*
 * Runs the entry-list download against a local HTTPS responder and checks the files, the race
 * model and the announcements it leaves behind. The cars added to the model decide which classes
 * are asked for, and the paths served decide which requests succeed, so both are set up before a
 * run. A run lasts until the command reports its number of files, and the results are read after
 * that. Two tests without the fixture check how addresses and file names are built from a base
 * address and class names.
 */
#include "feed/exchange/entrylistdownload.h"

#include "model/racemodel.h"
#include "shared/httpsdownloader.h"
#include "support/httpsresponder.h"
#include "support/scopeddatafolder.h"
#include "support/standintimingserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The command holds on to the model, the lock and the downloader, so these are declared before it:
// they are built first and destroyed last.
class EntryListDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
        ASSERT_TRUE(downloads.isValid());
        // The downloader is told to accept the responder's own certificate before a test makes its
        // first request over TLS.
        http.AddTrustedCertificates({server.Certificate()});
        command.DownloadFolder = downloads.path();
        QObject::connect(&command, &EntryListDownload::announcement,
                         [this](const QString& text) { Announcements << text; });
        QObject::connect(&command, &EntryListDownload::finished, [this](int files) { Finished = files; });
    }

    // Adds a car and, when its class is new, the class row too. Two cars of "GT3" share one row,
    // so the class is requested once.
    void AddCar(const QString& number, const QString& className)
    {
        int index = -1;
        for (int i = 0; i < model.ClassTable.size(); ++i)
            if (model.ClassTable[i].ClassName == className)
                index = i;
        if (index < 0) {
            TClassLeader leader;
            leader.ClassName = className;
            model.ClassTable.append(leader);
            index = int(model.ClassTable.size() - 1);
        }
        // ClassIndex is a position in ClassTable, which is why the row has to exist before the car
        // is filled in.
        TCompetitorInfo car;
        car.Number = number;
        car.ActiveNumber = number;
        car.ClassIndex = index;
        model.CompetitorList.append(car);
    }

    // Runs the command to its end.
    bool Run(const QString& baseUrl)
    {
        // Cleared first, so that the wait cannot end on the count of an earlier run. A refused
        // start returns at once, without waiting for a signal that may not come.
        Finished.reset();
        if (!command.Start(baseUrl))
            return false;
        return WaitUntil([this] { return Finished.has_value(); }, std::chrono::seconds(120));
    }

    QByteArray Read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    HttpsResponder server;
    ScopedDataFolder data;
    QTemporaryDir downloads;
    HttpsDownloader http;
    RaceModel model;
    std::mutex lock;
    EntryListDownload command{model, lock, http};
    QStringList Announcements;
    std::optional<int> Finished;
};

TEST(EntryListRequests, AskForTheEventListsThenTwoFilesPerClassWithTheClassEncoded)
{
    // The base address ends in a slash here, yet the expected addresses hold a single one before
    // "Logfiles". Two event files plus two for each of the two classes make six requests.
    const std::vector<EntryListRequest> requests =
        EntryListRequests(QStringLiteral("https://lists.example/"), {QStringLiteral("GT3"), QStringLiteral("A/B ?..")});
    ASSERT_EQ(requests.size(), 6u);
    QStringList urls, names, targets;
    for (const EntryListRequest& r : requests) {
        urls << r.Url;
        names << r.DownloadName;
        targets << r.TargetName;
    }
    // In "A/B ?.." the slash, space and question mark are percent-encoded and the dots stay, so
    // with the extension the name ends in three dots.
    EXPECT_EQ(urls, (QStringList{"https://lists.example/Logfiles/ZandorEntryList.txt",
                                 "https://lists.example/Logfiles/ZandorEntryList.ini",
                                 "https://lists.example/Logfiles/ZandorGT3.txt",
                                 "https://lists.example/Logfiles/ZandorGT3.ini",
                                 "https://lists.example/Logfiles/ZandorA%2FB%20%3F...txt",
                                 "https://lists.example/Logfiles/ZandorA%2FB%20%3F...ini"}));
    // On disk the same class is cut to "A", so no separator from a class name reaches a local
    // path.
    EXPECT_EQ(targets,
              (QStringList{"ZandorEntryList.txt", "ZandorEntryList.ini", "GT3.txt", "GT3.ini", "A.txt", "A.ini"}));
    EXPECT_EQ(names, targets);
}

TEST(EntryListRequests, DownloadNamesThatLeaveTheFolderAreRefused)
{
    struct Case
    {
        const char* url;
        const char* name;
    };
    // An empty name means refused. Escapes are judged by what they decode to: "%2E%2E" is "..",
    // "%2F" and "%5C" are separators, "%0A" is a line feed. "%G1" is no valid escape, and the last
    // address has no file part.
    for (const Case& c :
         {Case{"https://h/Logfiles/ZandorEntryList.txt", "ZandorEntryList.txt"}, Case{"https://h/x/%2E%2E", ""},
          Case{"https://h/x/a%2Fb.txt", ""}, Case{"https://h/x/a%5Cb.txt", ""}, Case{"https://h/x/a%0Ab.txt", ""},
          Case{"https://h/x/a%G1.txt", ""}, Case{"https://h/x/", ""}})
        EXPECT_EQ(EntryListDownloadName(QString::fromLatin1(c.url)), QString::fromLatin1(c.name)) << c.url;
}

TEST_F(EntryListDownloadTest, FetchesTwoPlusTwoFilesPerClassIntoTheDataFolderAndImportsEveryCar)
{
    AddCar("7", "GT3");
    AddCar("9", "GT3");
    AddCar("12", "A/B ?..");
    // Three of the six requested paths are served, which gives the count of 3 below. The other
    // three fail without stopping the run.
    server.Serve("/Logfiles/ZandorEntryList.txt", "7|GT3||Event Team|Make|Sp|0\r\n");
    server.Serve("/Logfiles/ZandorGT3.ini", "[7]\r\nTeam=Red Cars\r\nNumDrivers=1\r\nDriver0_DisplayName=Ana Ruiz\r\n");
    server.Serve("/Logfiles/ZandorA%2FB%20%3F...txt", "12|A/B ?..||Blue Team|Ford|Acme|0\r\n");
    // An older GT3.ini is in place beforehand, so the download has something to move to
    // GT3.ini.bak.
    ASSERT_TRUE(data.Write("GT3.ini", "[7]\r\nTeam=Old\r\n"));

    ASSERT_TRUE(Run(server.BaseUrl()));

    EXPECT_EQ(server.Requests(),
              (QList<QByteArray>{"/Logfiles/ZandorEntryList.txt", "/Logfiles/ZandorEntryList.ini",
                                 "/Logfiles/ZandorGT3.txt", "/Logfiles/ZandorGT3.ini",
                                 "/Logfiles/ZandorA%2FB%20%3F...txt", "/Logfiles/ZandorA%2FB%20%3F...ini"}));
    EXPECT_EQ(Finished, 3);
    EXPECT_EQ(data.Read("ZandorEntryList.txt"), QByteArray("7|GT3||Event Team|Make|Sp|0\r\n"));
    EXPECT_EQ(data.Read("A.txt"), QByteArray("12|A/B ?..||Blue Team|Ford|Acme|0\r\n"));
    EXPECT_EQ(data.Read("GT3.ini.bak"), QByteArray("[7]\r\nTeam=Old\r\n"));
    // The event list names "Event Team" for car 7, but the team from the class's ini file is the
    // one that stays.
    EXPECT_EQ(model.CompetitorList[0].TeamName, QStringLiteral("Red Cars"));
    ASSERT_EQ(model.CompetitorList[0].Drivers.size(), 1);
    EXPECT_EQ(model.CompetitorList[0].Drivers[0].FullName, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(model.CompetitorList[2].TeamName, QStringLiteral("Blue Team"));
    // Nothing was left in the Downloads folder, and nothing landed outside the data folder.
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files).filter(".tmp").isEmpty());
    EXPECT_EQ(QDir(data.Folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_TRUE(Announcements.contains(QStringLiteral("Downloaded ") + downloads.path() + "/GT3.ini, renamed to " +
                                       data.Path("GT3.ini")))
        << Announcements.join('\n').toStdString();
}

TEST_F(EntryListDownloadTest, AFailedRequestIsAnnouncedDropsItsTemporaryFileAndKeepsTheEarlierList)
{
    AddCar("7", "GT3");
    ASSERT_TRUE(data.Write("GT3.txt", "7|GT3||Kept Team|||0\r\n"));
    server.Serve("/Logfiles/ZandorGT3.ini", "[7]\r\nTeam=New\r\n");

    ASSERT_TRUE(Run(server.BaseUrl()));

    // One class gives 2 + 2 requests. Three fail and are still followed by the rest, so the one
    // served file is counted.
    EXPECT_EQ(server.Requests().size(), 4);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(data.Read("GT3.txt"), QByteArray("7|GT3||Kept Team|||0\r\n"));
    const QString url = server.BaseUrl() + "/Logfiles/ZandorGT3.txt";
    EXPECT_TRUE(Announcements.contains(url + " not found.")) << Announcements.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath("GT3.tmp")));
    EXPECT_EQ(model.CompetitorList[0].TeamName, QStringLiteral("New")); // the ini arrived and is read first
}

TEST_F(EntryListDownloadTest, APlainHttpBaseAddressIsRefusedForEveryPath)
{
    AddCar("7", "GT3");
    // This is the responder's real port with the wrong scheme, so an empty request list shows a
    // refusal before any request was sent.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());

    ASSERT_TRUE(Run(base));

    EXPECT_TRUE(server.Requests().isEmpty());
    // A run in which every address is refused still finishes, with zero files and one announcement
    // for each of the four.
    EXPECT_EQ(Finished, 0);
    EXPECT_EQ(Announcements.filter(" not found.").size(), 4);
    EXPECT_TRUE(Announcements.contains(base + "/Logfiles/ZandorEntryList.txt not found."));
}

TEST_F(EntryListDownloadTest, NoBaseAddressIsAnnouncedAndRequestsNothing)
{
    // The refusal is complete when Start returns: the announcement is checked without running the
    // event loop, and the command is not left running.
    EXPECT_FALSE(command.Start(QString()));
    EXPECT_EQ(Announcements,
              QStringList{"Get Entry List: no entry-list server is set. Set its address (https://host) as "
                          "[EntryList] BaseURL."});
    EXPECT_FALSE(command.Running());
}

} // namespace
