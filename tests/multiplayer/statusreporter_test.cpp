/*
 * Checks when StatusReporter is due, from the seconds fed to IsDue, and what Send posts through
 * the HTTP service to a local server.
 */
#include "multiplayer/statusreporter.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/data/loopbackserver.h"

#include <gmock/gmock.h>

TEST(StatusReporter, PostsTheUserCountEveryTenSeconds)
{
    Multiplayer::StatusReporter reporter;
    // 6 s is too early and 6 + 6 = 12 s is due. The count then restarts at zero: a carried 2 s
    // would make the 9 below due.
    EXPECT_FALSE(reporter.IsDue(6));
    EXPECT_TRUE(reporter.IsDue(6));
    EXPECT_FALSE(reporter.IsDue(9));

    const LoopbackServer backend([](const HttpRequest&) { return HttpReply(); });
    ConfigManager::SetPersistent(false);
    // The address as a user may write it, with a final slash.
    ConfigManager::SetStringVariable("backendURL", backend.GetUrl() + "/");
    WebUtils::Service& service = WebUtils::Service::GetInstance();
    service.Init(1, {});
    reporter.Send(3);
    while (!service.Finished())
        std::this_thread::yield();
    service.Shutdown();

    const HttpRequest report = backend.GetRequests().at(0);
    EXPECT_EQ(report.method + report.target, "POST/serverApp/acceptServerStatus/");
    // The dot at either end stands for a brace, which has a meaning of its own in a regular
    // expression.
    EXPECT_THAT(report.body, testing::MatchesRegex(R"(."User count": 3, "Processor hash": "[0-9a-f]{64}".)"));
}
