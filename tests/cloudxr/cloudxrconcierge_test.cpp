#include "cloudxr/cloudxrconcierge.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/base/logcapture.h"
#include "support/data/childprocess.h"
#include "support/data/fakebackend.h"

#include <gmock/gmock.h>

#include <sstream>

namespace
{
/// The first link that `ip -o link` lists that is not loopback and has a 6-byte address, in upper case.
std::string FirstLinkAddress()
{
    std::istringstream links(RunForOutput({"ip", "-o", "link"}));
    for (std::string line; std::getline(links, line);)
    {
        const size_t at = line.find("link/ether ");
        if (at == std::string::npos)
            continue;
        std::string address = line.substr(at + 11, 17);
        std::transform(address.begin(), address.end(), address.begin(), ::toupper);
        return address;
    }
    return {};
}

class Concierge : public testing::Test
{
protected:
    Concierge()
    {
        ConfigManager::SetPersistent(false);
        m_backend.PointAt("conciergeURL", "concierge");
    }

    std::vector<std::string> Reports()
    {
        while (!WebUtils::Service::GetInstance().Finished())
            std::this_thread::yield();
        std::vector<std::string> targets;
        for (const Json::Value& request : m_backend.Journal())
            targets.push_back(request["method"].asString() + " " + request["target"].asString() +
                              (request["size"].asInt() == 0 ? "" : " with a body"));
        return targets;
    }

    LogCapture m_log;
    FakeBackend m_backend;
    CloudXRConcierge m_concierge;
};
} // namespace

TEST_F(Concierge, TellsTheAdapterAddressAndEachStatus)
{
    WebUtils::Service::GetInstance().Init(1, {});
    m_concierge.SendMacAddress();
    for (const int status : {0, 1, 2, 3, 7, -1})
        m_concierge.SendServerStatus(status);
    std::vector<std::string> expected = {"POST /concierge/serverApp/acceptServerStatus/Launching/",
                                         "POST /concierge/serverApp/acceptServerStatus/Ready/",
                                         "POST /concierge/serverApp/acceptServerStatus/Active/",
                                         "POST /concierge/serverApp/acceptServerStatus/Stale/",
                                         "POST /concierge/serverApp/acceptServerStatus/Stale/",
                                         "POST /concierge/serverApp/acceptServerStatus/Stale/"};
    if (const std::string address = FirstLinkAddress(); !address.empty())
        expected.insert(expected.begin(), "POST /concierge/serverApp/acceptMacAddress/" + address + "/");
    else
        EXPECT_THAT(m_log.GetText(), testing::HasSubstr("no network adapter"));
    std::vector<std::string> reports = Reports();
    std::sort(reports.begin() + (reports.size() > 6), reports.end());
    std::sort(expected.begin() + (expected.size() > 6), expected.end());
    EXPECT_EQ(reports, expected);
    WebUtils::Service::GetInstance().Shutdown();
}

TEST_F(Concierge, KeepsTheKeyOutOfTheLog)
{
    m_concierge.SetKey("");
    EXPECT_EQ(m_log.GetText(), "") << "an empty key replaced by an empty key";
    m_concierge.SetKey("k3y-of-the-wearer");
    m_concierge.SetKey("");
    EXPECT_THAT(m_log.GetText(), testing::HasSubstr("reset key: (hidden)"));
    EXPECT_THAT(m_log.GetText(), testing::Not(testing::HasSubstr("k3y")));

    m_concierge.SetErrorMessage("VRInitError_Init_HmdNotFound");
    EXPECT_THAT(m_log.GetText(), testing::HasSubstr("setting error message - VRInitError_Init_HmdNotFound"));
}

TEST_F(Concierge, SendsNothingWithoutAnAddress)
{
    ConfigManager::SetStringVariable("conciergeURL", "");
    WebUtils::Service::GetInstance().Init(1, {});
    m_concierge.SendServerStatus(CloudXRConcierge::Ready);
    EXPECT_TRUE(Reports().empty());
    WebUtils::Service::GetInstance().Shutdown();
}
