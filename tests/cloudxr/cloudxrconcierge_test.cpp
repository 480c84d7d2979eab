#include "cloudxr/cloudxrconcierge.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "platform/fs.h"
#include "support/data/loopbackserver.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <climits>
#include <fstream>

namespace
{
std::string ReadLine(const fs::path& path)
{
    std::string line;
    std::getline(std::ifstream(path.string()), line);
    return line;
}

/// As the kernel lists the links: the one of lowest index that is an Ethernet-like link, in upper case.
std::string FirstLinkAddress()
{
    constexpr const char* k_loopbackType = "772";
    std::string address;
    int lowest = INT_MAX;
    for (const fs::directory_entry& link : fs::directory_iterator("/sys/class/net"))
    {
        const std::string text = ReadLine(link.path() / "address");
        const int index = std::stoi(ReadLine(link.path() / "ifindex"));
        if (ReadLine(link.path() / "type") != k_loopbackType && text.size() == 17 && index < lowest)
        {
            lowest = index;
            address = text;
            std::transform(address.begin(), address.end(), address.begin(), ::toupper);
        }
    }
    return address;
}

class Concierge : public testing::Test
{
protected:
    Concierge()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("conciergeURL", m_service.GetUrl("/c"));
        LoggingFunc = [](const char* format, va_list arguments) { s_log += ZR::FormatV(format, arguments); };
    }
    ~Concierge() override { LoggingFunc = nullptr; }

    std::vector<std::string> Reports()
    {
        while (!WebUtils::Service::GetInstance().Finished())
            std::this_thread::yield();
        std::vector<std::string> targets;
        for (const HttpRequest& request : m_service.GetRequests())
            targets.push_back(request.method + " " + request.target + (request.body.empty() ? "" : " with a body"));
        return targets;
    }

    static inline std::string s_log;
    LoopbackServer m_service{[](const HttpRequest&) { return HttpReply{}; }};
    CloudXRConcierge m_concierge;
};
} // namespace

TEST_F(Concierge, TellsTheAdapterAddressAndEachStatus)
{
    WebUtils::Service::GetInstance().Init(1, {});
    m_concierge.SendMacAddress();
    for (const int status : {0, 1, 2, 3, 7, -1})
        m_concierge.SendServerStatus(status);
    std::vector<std::string> expected = {
        "POST /c/serverApp/acceptServerStatus/Launching/", "POST /c/serverApp/acceptServerStatus/Ready/",
        "POST /c/serverApp/acceptServerStatus/Active/",    "POST /c/serverApp/acceptServerStatus/Stale/",
        "POST /c/serverApp/acceptServerStatus/Stale/",     "POST /c/serverApp/acceptServerStatus/Stale/"};
    if (const std::string address = FirstLinkAddress(); !address.empty())
        expected.insert(expected.begin(), "POST /c/serverApp/acceptMacAddress/" + address + "/");
    else
        EXPECT_THAT(s_log, testing::HasSubstr("no network adapter"));
    std::vector<std::string> reports = Reports();
    std::sort(reports.begin() + (reports.size() > 6), reports.end());
    std::sort(expected.begin() + (expected.size() > 6), expected.end());
    EXPECT_EQ(reports, expected);
    WebUtils::Service::GetInstance().Shutdown();
}

TEST_F(Concierge, KeepsTheKeyOutOfTheLog)
{
    m_concierge.SetKey("");
    EXPECT_EQ(s_log, "") << "an empty key replaced by an empty key";
    m_concierge.SetKey("k3y-of-the-wearer");
    m_concierge.SetKey("");
    EXPECT_THAT(s_log, testing::HasSubstr("reset key: (hidden)"));
    EXPECT_THAT(s_log, testing::Not(testing::HasSubstr("k3y")));

    m_concierge.SetErrorMessage("VRInitError_Init_HmdNotFound");
    EXPECT_THAT(s_log, testing::HasSubstr("setting error message - VRInitError_Init_HmdNotFound"));
}

TEST_F(Concierge, SendsNothingWithoutAnAddress)
{
    ConfigManager::SetStringVariable("conciergeURL", "");
    WebUtils::Service::GetInstance().Init(1, {});
    m_concierge.SendServerStatus(CloudXRConcierge::Ready);
    EXPECT_TRUE(Reports().empty());
    WebUtils::Service::GetInstance().Shutdown();
}
