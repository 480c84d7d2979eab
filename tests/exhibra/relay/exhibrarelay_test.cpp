/*
 * Calls the relay's upload against a fake back-end that hands out storage addresses and keeps what
 * is put there. HandleUpload returns an address for the submission page, with its details encoded
 * inside; Parts() has Python decode them, so the encoding is checked by an independent reader. In
 * the decoded list the kind comes first, then the data's address, the thumbnail, the notes and the
 * name. A failed upload shows up as a fixed text in the place of an address, so tests of failures
 * look there and at the journal.
 */
#include "exhibra/relay/exhibrarelay.h"

#include "common/base64.h"
#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "online/userauthenticator.h"
#include "support/base/logcapture.h"
#include "support/data/childprocess.h"
#include "support/data/fakebackend.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>
#include <openssl/sha.h>

#include <boost/filesystem/operations.hpp>

using testing::ElementsAre;

namespace
{
// Stands in the list where an address would be, for the data at index 1 and for the thumbnail at
// index 2.
constexpr const char* k_failed =
    "The automatic upload for this item has failed. Please select the proper file on the form";

/// The relay hands out addresses in the back-end's storage, which keeps what is put.
class Relay : public testing::Test
{
protected:
    Relay()
    {
        ConfigManager::SetPersistent(false);
        m_backend.PointAt("exhibraRelayURL", "relay");
        ConfigManager::SetStringVariable("exhibraWebURL", "http://share.example.org");
        WebUtils::Service::GetInstance().Init(2, {});
        // No room manager and no authenticator: the uploads here work without either. A test that
        // needs an authenticator sets it itself.
        m_relay.SetRoomManager(nullptr, nullptr);
    }
    ~Relay() override { WebUtils::Service::GetInstance().Shutdown(); }

    /// The kind and the parts of the submission address, as Python's `base64` decodes them.
    static std::vector<std::string> Parts(const std::string& address)
    {
        // Does not end the test, so the decoding below still runs and its result can be reported
        // too.
        EXPECT_TRUE(address.starts_with("http://share.example.org/upload/")) << address;
        ZR::ReplaceFile("submission.txt", address);
        std::vector<std::string> parts;
        for (const Json::Value& part : ReadWithPython("submission", "submission.txt"))
            parts.push_back(part.asString());
        return parts;
    }

    /// What the storage received under kind/name.
    Json::Value Stored(const std::string& kind, const std::string& name) const
    {
        for (const Json::Value& put : m_backend.Journal("storage"))
            if (put["method"] == "PUT" && put["words"][0] == kind && put["words"][1] == name)
                return put;
        // Also lets the test go on; the null value returned then fails the caller's comparisons.
        ADD_FAILURE() << "nothing stored at " << kind << "/" << name;
        return {};
    }

    FakeBackend m_backend;
    ExhibraRelay m_relay;
};

std::string Sha256(const std::string& bytes)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest);
    std::string text;
    // Two digits per byte keep leading zeros, so 0x0a becomes 0a and the 32 bytes make 64
    // characters, the lower-case form that the archive's entries are compared with.
    for (const uint8_t byte : digest)
        text += ZR::Format("%02x", byte);
    return text;
}
} // namespace

TEST_F(Relay, UploadsAProjectWithItsSnapshotAndBuildsTheSubmissionAddress)
{
    const fs::path folder = fs::current_path() / "cells";
    fs::create_directories(folder);
    const std::string project = "project bytes", backup = "backup bytes";
    ZR::ReplaceFile(folder / "cells.qzg", project);
    ZR::ReplaceFile(folder / "cells.bak", backup);
    // Longer than the relay passes on: 700 of the 1000 characters are expected below.
    const std::string notes(1000, 'n');

    // Capturing has to start before the upload, which prints its speed to stderr. The pattern must
    // match the whole output, so a third line would fail; its last dot is unescaped and takes the
    // single character that ends each line.
    testing::internal::CaptureStderr();
    const std::string address = m_relay.HandleUpload("projects", "cells", Base64Encode("PNG", 3), false, true,
                                                     (folder / "cells.qzg").string(), notes);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::MatchesRegex(R"((Speed: [0-9]+\.[0-9]{3} bytes/sec during [0-9]+\.[0-9]{3} seconds.){2})"))
        << "the thumbnail's upload and the archive's";
    const std::vector<std::string> parts = Parts(address);
    ASSERT_EQ(parts.size(), 5u) << address;
    EXPECT_EQ(parts[0], "project");
    const Json::Value zip = Stored("projects", "cells_ForUpload.zip");
    EXPECT_EQ(parts[1], m_backend.GetUrl("storage", FakeBackend::Scheme::Https, "/projects/cells_ForUpload.zip"))
        << "the address without its signature";
    EXPECT_EQ(parts[3], std::string(700, 'n'));
    EXPECT_EQ(parts[4], "cells");
    // The thumbnail was passed as Base64 but is stored as the three decoded bytes.
    EXPECT_EQ(ZR::ReadWholeFile(m_backend.GetStorageFolder() / "thumbnails" / "cells_thumbnailForUpload.png"), "PNG");

    const Json::Value entries = zip["findings"]["zip"];
    ASSERT_EQ(entries.size(), 2u) << "as Python's zipfile reads it";
    // The order counts as well: the project comes first and its snapshot second, both stored
    // without compression.
    for (const auto& [index, name, bytes] : {std::tuple{0, "cells.qzg", project}, {1, "cells.bak", backup}})
    {
        EXPECT_EQ(entries[index]["name"].asString(), name);
        EXPECT_TRUE(entries[index]["stored"].asBool()) << name;
        EXPECT_EQ(entries[index]["sha256"].asString(), Sha256(bytes)) << name;
    }
    // The archive was a temporary of the relay and must be gone after the upload, while the user's
    // own project stays.
    EXPECT_FALSE(fs::exists(ZR::FileSystem::GetAbsolutePath("cells_ForUpload.zip", ZR::Location::LocalAppData)));
    EXPECT_TRUE(fs::exists(folder / "cells.qzg"));
}

TEST_F(Relay, FailuresBecomeTheFailedTextAndNothingElseIsTouched)
{
    // Named like the archives that the relay makes for itself, so a clean-up that went by the name
    // alone would delete it.
    const fs::path own = fs::current_path() / "mine_ForUpload.zip";
    ZR::ReplaceFile(own, std::string("the user's own"));

    m_backend.Plan("storage", 403, "");
    const LogCapture log;
    std::vector<std::string> parts =
        Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, own.string(), ""));
    // An empty thumbnail and empty notes are replaced by fixed words, so the list keeps its five
    // parts.
    EXPECT_THAT(parts, ElementsAre("presentation", k_failed, "noThumbnail", "noNotes", "talk"));
    EXPECT_EQ(ZR::ReadWholeFile(own), "the user's own") << "a file of the user's is left alone";
    EXPECT_EQ(log.Count("We won't delete something we didn't create"), 1u);
    // From here on the storage would accept the file again, so the failures below are due to the
    // address that is handed out.
    m_backend.Unplan("storage");

    const fs::path overwritten = fs::current_path() / "overwritten";
    // An upload to a file address would write to the local disk; the expectation that nothing
    // exists at that path shows that it was refused.
    m_backend.Plan("getUrlUpload", 200, R"({"url": "file://)" + overwritten.string() + R"("})");
    parts = Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, own.string(), ""));
    EXPECT_EQ(parts[1], k_failed);
    EXPECT_FALSE(fs::exists(overwritten));
    // The first answer breaks off inside an address that looks usable, so taking what could be
    // read so far would go wrong.
    for (const std::string& answer : {std::string(R"({"url": "https://127.0.0.1/st)"), std::string(100000, '[')})
    {
        m_backend.Plan("getUrlUpload", 200, answer);
        EXPECT_EQ(Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, own.string(), ""))[1], k_failed)
            << "an answer cut short or nested too deep is no address";
    }
    m_backend.Unplan("getUrlUpload");

    // Counted before the call, as the requests of the earlier steps are in the journal too.
    const size_t asked = m_backend.Journal().size();
    parts = Parts(m_relay.HandleUpload("projects", "../x", Base64Encode("PNG", 3), false, true, own.string(), "n"));
    EXPECT_EQ(parts[1], k_failed);
    EXPECT_EQ(parts[2], k_failed);
    EXPECT_EQ(m_backend.Journal().size(), asked) << "nothing is asked for a name that is not plain";
    EXPECT_FALSE(fs::exists(ZR::FileSystem::GetAbsolutePath("../x_ForUpload.zip", ZR::Location::LocalAppData)));
}

TEST_F(Relay, AStalledUploadGivesUp)
{
    const fs::path file = fs::current_path() / "talk.qzp";
    ZR::ReplaceFile(file, std::string(1000, 't'));
    // The storage now leaves the upload hanging, so the test ends only if the relay gives up by
    // itself.
    m_backend.Stall("storage");
    testing::internal::CaptureStderr();
    const std::vector<std::string> parts =
        Parts(m_relay.HandleUpload("presentations", "talk", "", false, false, file.string(), ""));
    EXPECT_EQ(parts.at(1), k_failed);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::StartsWith("curl_easy_perform() failed: "));
}

TEST_F(Relay, TheExplorePageCarriesTheTokenOnlyOverHttps)
{
    UserAuthenticator nobody;
    m_relay.SetRoomManager(nullptr, &nobody);
    EXPECT_EQ(m_relay.ExhibraAddress(), "http://share.example.org");
    // The final slash is dropped from the address. Both comparisons are exact, so anything
    // appended for a user would make them fail.
    ConfigManager::SetStringVariable("exhibraWebURL", "https://share.example.org/");
    EXPECT_EQ(m_relay.ExhibraAddress(), "https://share.example.org") << "nobody is logged in";
}
