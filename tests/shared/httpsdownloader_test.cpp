/*
 * Downloads files from a local HTTPS server and checks the result, the written file and the
 * requests that the server saw. The fixture starts the server and makes its certificate trusted by
 * the client; each test then sets up answers and calls Fetch, which turns the callback of Download
 * into a return value. The refusal tests also look at the error text or at the request list, to
 * tell a refusal up front from a failed transfer.
 */
#include "shared/httpsdownloader.h"

#include "support/httpsresponder.h"
#include "support/standintimingserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

class HttpsDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
        ASSERT_TRUE(dir.isValid());
        // Without this the handshake with the test server would fail, as it does for the separate
        // client in the certificate test.
        http.AddTrustedCertificates({server.Certificate()});
    }

    // Runs one download to its end.
    HttpsDownloader::Result Fetch(HttpsDownloader& client, const QString& url, const QString& file)
    {
        // The result arrives through a callback, so the optional tells "not finished" from
        // "finished with an error". After 60 seconds without one the wait is recorded as a failure
        // and a default Result is returned.
        std::optional<HttpsDownloader::Result> result;
        client.Download(QUrl(url), file, [&result](const HttpsDownloader::Result& r) { result = r; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, std::chrono::seconds(60)));
        return result.value_or(HttpsDownloader::Result{});
    }

    // The marker keeps a file that cannot be opened apart from one that is empty.
    QByteArray Read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The test framework builds a new fixture for each test, so answers, requests and MaxBytes do
    // not carry over.
    HttpsResponder server;
    QTemporaryDir dir;
    HttpsDownloader http;
};

TEST_F(HttpsDownload, WritesTheBodyFromATrustedServer)
{
    server.Serve("/Logfiles/a.txt", "7|GT|x\r\n");
    const QString file = dir.filePath("a.txt");
    const HttpsDownloader::Result result = Fetch(http, server.BaseUrl() + "/Logfiles/a.txt", file);
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(Read(file), QByteArray("7|GT|x\r\n"));
}

TEST_F(HttpsDownload, ACertificateTheClientDoesNotTrustFailsTheDownload)
{
    server.Serve("/a.txt", "secret");
    HttpsDownloader stranger; // trusts the system's authorities only
    const HttpsDownloader::Result result = Fetch(stranger, server.BaseUrl() + "/a.txt", dir.filePath("a.txt"));
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    // The certificate is checked during the handshake, before a request is sent, so the server has
    // recorded none.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(HttpsDownload, MissingFileFailsWithItsStatus)
{
    const HttpsDownloader::Result result = Fetch(http, server.BaseUrl() + "/none.txt", dir.filePath("n.txt"));
    EXPECT_FALSE(result.Ok);
    // The status is reported although the download failed.
    EXPECT_EQ(result.Status, 404);
}

TEST_F(HttpsDownload, FollowsARedirectToAnotherHttpsAddress)
{
    server.Redirect("/old.txt", (server.BaseUrl() + "/new.txt").toUtf8());
    server.Serve("/new.txt", "moved");
    const QString file = dir.filePath("m.txt");
    const HttpsDownloader::Result result = Fetch(http, server.BaseUrl() + "/old.txt", file);
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(Read(file), QByteArray("moved"));
    EXPECT_EQ(result.FinalUrl.path(), QStringLiteral("/new.txt"));
}

TEST_F(HttpsDownload, RefusesARedirectToAPlainHttpAddressBeforeConnecting)
{
    server.Redirect("/old.txt", "http://lists.invalid/x");
    const HttpsDownloader::Result result = Fetch(http, server.BaseUrl() + "/old.txt", dir.filePath("r.txt"));
    EXPECT_FALSE(result.Ok);
    // The exact text shows that the scheme check refused the redirect, not a failed lookup of the
    // host: names under .invalid never resolve.
    EXPECT_EQ(result.Error,
              QStringLiteral("redirect to http://lists.invalid/x refused: only https addresses are fetched"));
    EXPECT_EQ(server.Requests(), QList<QByteArray>{"/old.txt"});
}

TEST_F(HttpsDownload, RefusesAddressesThatAreNotHttps)
{
    server.Serve("/a.txt", "x");
    // Plain http to the port that is really listening, another scheme, and https without a host.
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/a.txt").arg(server.Port()),
                               QStringLiteral("ftp://127.0.0.1/a.txt"), QStringLiteral("https:///a.txt")}) {
        const HttpsDownloader::Result result = Fetch(http, url, dir.filePath("x.txt"));
        EXPECT_FALSE(result.Ok) << url.toStdString();
        EXPECT_FALSE(result.Error.isEmpty());
    }
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(HttpsDownload, CutsOffAnAnswerLargerThanTheLimit)
{
    server.Serve("/big.txt", QByteArray(4096, 'x'));
    // The body has 4096 bytes, well past this limit.
    http.MaxBytes = 1000;
    const HttpsDownloader::Result result = Fetch(http, server.BaseUrl() + "/big.txt", dir.filePath("b.txt"));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.contains(QStringLiteral("larger than 1000 bytes"))) << result.Error.toStdString();
}

} // namespace
