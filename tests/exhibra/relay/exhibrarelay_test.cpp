#include "exhibra/relay/exhibrarelay.h"

#include "common/base64.h"
#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "online/userauthenticator.h"
#include "support/data/loopbackserver.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

using testing::ElementsAre;

namespace
{
/// The relay hands out addresses on the same server, whose storage keeps what is put.
class Relay : public testing::Test
{
protected:
    Relay()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("exhibraRelayURL", m_service.GetUrl("/relay"));
        ConfigManager::SetStringVariable("exhibraWebURL", "http://share.example.org");
        WebUtils::Service::GetInstance().Init(2, {});
        m_relay.SetRoomManager(nullptr, nullptr);
    }
    ~Relay() override { WebUtils::Service::GetInstance().Shutdown(); }

    HttpReply Answer(const HttpRequest& request)
    {
        if (request.target.starts_with("/relay/getUrlUpload/"))
            return HttpReply::Json(R"({"url": ")" + m_storage + request.target.substr(19) +
                                   R"(?X-Amz-Signature=abc"})");
        if (request.method == "PUT")
        {
            m_stored[request.target.substr(0, request.target.find('?'))] = request.body;
            return {m_putStatus};
        }
        return {404};
    }

    /// The parts of the submission address after "upload/", decoded.
    static std::vector<std::string> Parts(const std::string& address)
    {
        std::vector<std::string> parts;
        const std::string prefix = "http://share.example.org/upload/";
        EXPECT_TRUE(address.starts_with(prefix)) << address;
        std::string rest = address.substr(prefix.size());
        for (size_t slash; (slash = rest.find('/')) != std::string::npos || !rest.empty();)
        {
            const std::string part = rest.substr(0, slash);
            parts.push_back(parts.empty() || part.starts_with("no") ? part : Base64Decode(part));
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return parts;
    }

    /// What was put under an address that begins so.
    std::string Stored(const std::string& prefix) const
    {
        for (const auto& [target, body] : m_stored)
            if (target.starts_with(prefix))
                return body;
        ADD_FAILURE() << "nothing stored at " << prefix;
        return {};
    }

    int m_putStatus = 200;
    std::map<std::string, std::string> m_stored;
    LoopbackServer m_service{[this](const HttpRequest& request) { return Answer(request); }};
    std::string m_storage = m_service.GetUrl("/store");
    ExhibraRelay m_relay;
};
} // namespace

TEST_F(Relay, UploadsAProjectWithItsSnapshotAndBuildsTheSubmissionAddress)
{
    const fs::path folder = fs::current_path() / "cells";
    fs::create_directories(folder);
    ZR::ReplaceFile(folder / "cells.qzg", std::string("project bytes"));
    ZR::ReplaceFile(folder / "cells.bak", std::string("backup bytes"));
    const std::string notes(1000, 'n');

    const std::string address = m_relay.HandleUpload("projects", "cells", Base64Encode("PNG", 3), false, true,
                                                     (folder / "cells.qzg").string(), notes);
    const std::vector<std::string> parts = Parts(address);
    ASSERT_EQ(parts.size(), 5u) << address;
    EXPECT_EQ(parts[0], "project");
    const std::string zip = Stored("/store/projects/cells_ForUpload.zip/");
    EXPECT_EQ(parts[1], m_storage + "/projects/cells_ForUpload.zip/" + std::to_string(zip.size()) + "/")
        << "the address without its signature";
    EXPECT_EQ(parts[3], std::string(700, 'n'));
    EXPECT_EQ(parts[4], "cells");
    EXPECT_EQ(Stored("/store/thumbnails/cells_thumbnailForUpload.png/3/"), "PNG");

    ZR::ReplaceFile("received.zip", zip);
    ZR::ZipReader reader(ZR::FileSystem::OpenFile(fs::current_path() / "received.zip"));
    std::string qzg, bak;
    reader.OpenFile("cells.qzg").ReadAll(qzg);
    reader.OpenFile("cells.bak").ReadAll(bak);
    EXPECT_EQ(qzg + "|" + bak, "project bytes|backup bytes");
    EXPECT_FALSE(fs::exists(ZR::FileSystem::GetAbsolutePath("cells_ForUpload.zip", ZR::Location::LocalAppData)));
    EXPECT_TRUE(fs::exists(folder / "cells.qzg"));
}

TEST_F(Relay, FailuresBecomeTheFailedTextAndNothingElseIsTouched)
{
    const std::string failed =
        "The automatic upload for this item has failed. Please select the proper file on the form";
    const fs::path own = fs::current_path() / "mine_ForUpload.zip";
    ZR::ReplaceFile(own, std::string("the user's own"));

    m_putStatus = 403;
    std::vector<std::string> parts =
        Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, own.string(), ""));
    EXPECT_THAT(parts, ElementsAre("presentation", failed, "noThumbnail", "noNotes", "talk"));
    EXPECT_EQ(ZR::ReadWholeFile(own), "the user's own") << "a file of the user's is left alone";

    m_putStatus = 200;
    m_storage = "file://" + (fs::current_path() / "overwritten").string();
    parts = Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, own.string(), ""));
    EXPECT_EQ(parts[1], failed);
    EXPECT_FALSE(fs::exists(fs::current_path() / "overwritten"));

    m_storage = m_service.GetUrl("/store");
    m_stored.clear();
    parts = Parts(m_relay.HandleUpload("projects", "../x", Base64Encode("PNG", 3), false, true, own.string(), "n"));
    EXPECT_EQ(parts[1], failed);
    EXPECT_EQ(parts[2], failed);
    EXPECT_TRUE(m_stored.empty());
    EXPECT_FALSE(fs::exists(ZR::FileSystem::GetAbsolutePath("../x_ForUpload.zip", ZR::Location::LocalAppData)));
}

TEST_F(Relay, TheExplorePageCarriesTheTokenOnlyOverHttps)
{
    UserAuthenticator nobody;
    m_relay.SetRoomManager(nullptr, &nobody);
    EXPECT_EQ(m_relay.ExhibraAddress(), "http://share.example.org");
    ConfigManager::SetStringVariable("exhibraWebURL", "https://share.example.org/");
    EXPECT_EQ(m_relay.ExhibraAddress(), "https://share.example.org") << "nobody is logged in";
}
