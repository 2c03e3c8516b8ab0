/*
 * Installs recording handlers for opening addresses and starting programs, calls the two free
 * functions, and checks that the requests arrive unchanged and the handlers' results reach the
 * caller.
 */
#include <gtest/gtest.h>

#include "ui/platformservices.h"

TEST(PlatformServices, HandlersSeeTheRequestsAndTheDesktopsComeBack)
{
    QList<QUrl> opened;
    QStringList started;
    {
        PlatformServices services;
        services.openUrl = [&](const QUrl& address) {
            opened.append(address);
            return true;
        };
        services.startProcess = [&](const QString& program, const QStringList& arguments) {
            started.append(program + ' ' + arguments.join(' '));
            return false;
        };
        // The handlers live until this block ends. The two lists are declared outside it because
        // the handlers refer to them.
        ScopedPlatformServices scoped(std::move(services));
        EXPECT_TRUE(OpenUrl(QUrl("https://example.invalid/corvalo/documentation/")));
        EXPECT_FALSE(StartProcess("/opt/corvalo/corvalo", {"-UPDATING"}));
    }
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.invalid/corvalo/documentation/")});
    EXPECT_EQ(started, QStringList{"/opt/corvalo/corvalo -UPDATING"});
    // Without handlers an address that is no address opens nothing.
    EXPECT_FALSE(OpenUrl(QUrl()));
}
