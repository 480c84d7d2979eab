#include "aws/s3handler.h"
#include "cloudtest.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "support/data/jsontext.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <thread>

namespace bfs = boost::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

namespace
{
constexpr const char* k_folder = "id 42_dydb_s3";
constexpr const char* k_bucket = "tevoran.user.data";
constexpr const char* k_xml = "application/xml";

std::string XmlError(const std::string& code, const std::string& message = "refused")
{
    return "<Error><Code>" + code + "</Code><Message>" + message + "</Message></Error>";
}

/// Counts what the handler tells the host.
class Listener : public CSharpCallback
{
public:
    void PerformVoidCallback() override { ++performed; }
    void CancelCallback() override { ++cancelled; }
    std::atomic<int> performed = 0;
    std::atomic<int> cancelled = 0;
};

std::string Pattern(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 4093) & 0xff);
    return bytes;
}

class Storage : public CloudTest
{
protected:
    Storage() { m_storage->SetCredentials(); }

    std::string Key(const std::string& name) const { return std::string(k_folder) + "/" + name; }
    bfs::path ObjectPath(const std::string& key) const { return m_backend.GetStorageFolder() / k_bucket / key; }
    void Put(const std::string& key, const std::string& bytes) const
    {
        bfs::create_directories(ObjectPath(key).parent_path());
        ZR::ReplaceFile(ObjectPath(key), bytes);
    }
    std::optional<std::string> Get(const std::string& key) const { return ZR::ReadWholeFile(ObjectPath(key)); }
    /// The multipart uploads that were begun and neither completed nor aborted.
    size_t OpenUploadCount() const
    {
        const bfs::path parts = m_backend.GetStorageFolder().parent_path() / "parts";
        return bfs::is_directory(parts) ? std::distance(bfs::directory_iterator(parts), bfs::directory_iterator()) : 0;
    }
    /// The signed storage requests of one operation, as botocore reads them.
    std::vector<Json::Value> Calls(const std::string& operation) const
    {
        std::vector<Json::Value> calls;
        for (Json::Value& request : CloudRequests())
            if (request["findings"]["call"] == operation)
                calls.push_back(std::move(request));
        return calls;
    }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const Json::Value& request : CloudRequests())
            targets.push_back(request["method"].asString() + " " + request["target"].asString());
        return targets;
    }

    /// Runs frames until `isDone`; false if that takes longer than `limit`.
    bool RunUntil(const std::function<bool()>& isDone, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!isDone())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_storage->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool RunUntilEnded(const Listener& listener, int count = 1)
    {
        return RunUntil([&] { return listener.performed + listener.cancelled >= count; });
    }

    std::unique_ptr<S3Handler> m_storage = std::make_unique<S3Handler>(m_account.get());
    Listener m_started, m_ended;
};
} // namespace

TEST_F(Storage, UploadsKeepTheirKeyWhileDownloadsListsAndDeletesWorkInTheAccountsFolder)
{
    EXPECT_EQ(m_storage->GetAccountID(), k_folder);
    ZR::ReplaceFile("local.bin", "some bytes");
    m_storage->AddUploadTask("local.bin", "a b/ü+~?.bin", &m_started, &m_ended);
    m_storage->AddUploadTask("local.bin", Key("sub dir/..x/ü+?.bin"), nullptr, &m_ended);
    Put(Key("top.txt"), "top");
    m_storage->AddDownloadTask("top.txt", "fetched.txt", nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 3));
    EXPECT_EQ(m_started.performed, 1);
    EXPECT_EQ(m_ended.performed, 3);
    EXPECT_FALSE(m_storage->GetIsInProgress());
    EXPECT_EQ(m_storage->GetProgress(), 0.0f);

    EXPECT_EQ(Get("a b/ü+~?.bin"), "some bytes");
    EXPECT_EQ(ZR::ReadWholeFile("fetched.txt"), "top");
    EXPECT_THAT(m_storage->ListFiles(), ElementsAre(Pair("sub dir/..x/ü+?.bin", 10u), Pair("top.txt", 3u)));
    EXPECT_TRUE(m_storage->DeleteS3File("top.txt"));
    EXPECT_FALSE(Get(Key("top.txt")));
    m_backend.Plan("storageDelete", 403, XmlError("AccessDenied", "not yours"), k_xml, 1);
    EXPECT_FALSE(m_storage->DeleteS3File("top.txt"));
    EXPECT_THAT(Log(), HasSubstr("S3 error deleting top.txt: not yours"));

    const auto paramsOf = [this](const std::string& operation) { return Calls(operation).at(0)["findings"]["params"]; };
    EXPECT_EQ(paramsOf("PutObject"), ParseJson(R"({"Bucket": "tevoran.user.data", "Key": "a b/ü+~?.bin",
                                                  "ContentType": "application/octet-stream"})"));
    EXPECT_EQ(paramsOf("ListObjects"), ParseJson(R"({"Bucket": "tevoran.user.data", "Prefix": "id 42_dydb_s3/"})"));
    EXPECT_EQ(paramsOf("DeleteObject"),
              ParseJson(R"({"Bucket": "tevoran.user.data", "Key": "id 42_dydb_s3/top.txt"})"));
    EXPECT_THAT(Targets(), testing::Contains("PUT /storage/tevoran.user.data/a%20b/%C3%BC%2B~%3F.bin"));
}

TEST_F(Storage, LargeFilesMoveInPartsAndArriveWhole)
{
    const std::string bytes = Pattern((12u << 20) + 3);
    ZR::ReplaceFile("large.bin", bytes);
    m_storage->AddUploadTask("large.bin", Key("large.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended));
    ASSERT_EQ(Get(Key("large.bin")).value_or("").size(), bytes.size());
    EXPECT_TRUE(Get(Key("large.bin")) == bytes);

    m_storage->AddDownloadTask("large.bin", "copy.bin", nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 2));
    EXPECT_TRUE(ZR::ReadWholeFile("copy.bin") == bytes);
    EXPECT_EQ(m_ended.performed, 2);

    EXPECT_EQ(Calls("UploadPart").size(), 3u);
    const std::vector<Json::Value> reads = Calls("GetObject");
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                            [](const Json::Value& read) { return read["findings"]["params"].isMember("Range"); }),
              3);
    EXPECT_EQ(OpenUploadCount(), 0u);
}

TEST_F(Storage, AFailedDownloadLeavesTheOldFileAndIsBegunAgainAfterAPause)
{
    ZR::ReplaceFile("mine.txt", "the user's own");
    Put(Key("mine.txt"), "new contents");
    m_backend.Plan("storageRead", 500, XmlError("InternalError", "try later"), k_xml, 1);
    m_storage->AddDownloadTask("mine.txt", "mine.txt", nullptr, &m_ended);
    // However slow the first attempt is to arrive, the second waits a second after it.
    ASSERT_TRUE(RunUntil([this] { return !CloudRequests().empty(); }));
    RunUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(CloudRequests().size(), 1u) << "not begun again at once";
    EXPECT_TRUE(m_storage->GetIsInProgress());
    EXPECT_EQ(ZR::ReadWholeFile("mine.txt"), "the user's own");
    EXPECT_EQ(m_ended.performed + m_ended.cancelled, 0);

    ASSERT_TRUE(RunUntilEnded(m_ended));
    EXPECT_EQ(m_ended.performed, 1);
    EXPECT_EQ(ZR::ReadWholeFile("mine.txt"), "new contents");
    for (const auto& entry : boost::filesystem::directory_iterator("."))
        EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr("mine.txt."))) << "no temporary left";
}

TEST_F(Storage, ATransferThatCanNeverSucceedEndsAndLetsTheNextOneRun)
{
    ZR::ReplaceFile("local.bin", "x");
    m_backend.Plan("storage", 403, XmlError("AccessDenied"), k_xml, 1);
    m_storage->AddUploadTask("local.bin", Key("forbidden"), nullptr, &m_ended);
    m_storage->AddUploadTask("missing.bin", Key("missing"), nullptr, &m_ended);
    m_storage->AddUploadTask("local.bin", Key("fine"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 3));
    EXPECT_EQ(m_ended.cancelled, 2);
    EXPECT_EQ(m_ended.performed, 1);
    EXPECT_EQ(Get(Key("fine")), "x");
    EXPECT_FALSE(Get(Key("forbidden")));
}

TEST_F(Storage, AnExpiredTokenIsRefreshedOnceAndTheTransferGoesOnWithTheNewCredentials)
{
    m_backend.Plan("loginWithToken", 200, LoginAnswer("new"));
    ZR::ReplaceFile("local.bin", "x");
    m_backend.Plan("storage", 400, XmlError("ExpiredToken", "gone"), k_xml, 1);
    m_storage->AddUploadTask("local.bin", Key("after.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended));
    EXPECT_EQ(m_ended.performed, 1);
    const std::vector<Json::Value> puts = Calls("PutObject");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0]["findings"]["key_id"], "AKID_dydb_s3");
    EXPECT_EQ(puts[1]["findings"]["key_id"], "newAKID_dydb_s3") << "the retry takes the refreshed credentials";
    EXPECT_EQ(m_backend.Journal("loginWithToken").size(), 1u);
    EXPECT_EQ(Get(Key("after.bin")), "x");
}

TEST_F(Storage, CancellingRemovesWaitingTransfersAndStopsTheRunningOne)
{
    EXPECT_FALSE(m_storage->CancelTransfer("a", "b"));
    EXPECT_THAT(Log(), HasSubstr("Can't cancel transfer now; no transfer is in progress."));

    Put(Key("slow"), "slow");
    m_backend.Stall("storageRead");
    Listener runningEnd, waitingStart, waitingEnd;
    m_storage->AddDownloadTask("slow", "slow.txt", nullptr, &runningEnd);
    m_storage->AddDownloadTask("slow", "slow.txt", &waitingStart, &waitingEnd);
    m_storage->AddDownloadTask("slow", "slow.txt", &waitingStart, &waitingEnd);
    m_storage->Update();
    EXPECT_TRUE(m_storage->GetIsInProgress());
    EXPECT_TRUE(m_storage->CancelTransfer("other", "slow.txt"));

    EXPECT_TRUE(m_storage->CancelTransfer("slow", "slow.txt"));
    ASSERT_TRUE(RunUntilEnded(runningEnd));
    EXPECT_EQ(runningEnd.cancelled, 1);
    EXPECT_EQ(waitingEnd.cancelled, 0) << "only the running one";
    EXPECT_TRUE(m_storage->CancelTransfer("slow", "slow.txt"));
    EXPECT_EQ(waitingStart.cancelled, 2);
    EXPECT_EQ(waitingEnd.cancelled, 2);
    EXPECT_FALSE(boost::filesystem::exists("slow.txt"));
}

TEST_F(Storage, CancellingARunningMultipartUploadAbortsItAtTheService)
{
    ZR::ReplaceFile("large.bin", Pattern(11u << 20));
    m_backend.Stall("storagePart");
    m_storage->AddUploadTask("large.bin", Key("large.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntil([&] { return OpenUploadCount() == 1 && !Calls("UploadPart").empty(); }));
    EXPECT_TRUE(m_storage->CancelTransfer("large.bin", Key("large.bin")));
    ASSERT_TRUE(RunUntilEnded(m_ended));
    EXPECT_EQ(m_ended.cancelled, 1);
    EXPECT_EQ(OpenUploadCount(), 0u) << "the parts sent are discarded";
    EXPECT_THAT(Targets(), testing::Contains(testing::StartsWith(
                               "DELETE /storage/tevoran.user.data/id%2042_dydb_s3/large.bin?uploadId=")));
    EXPECT_FALSE(Get(Key("large.bin")).has_value());
}

TEST_F(Storage, AnotherAccountCancelsEveryTransferAndLoggingOutStopsRequests)
{
    m_backend.Stall("storageRead");
    m_storage->AddDownloadTask("a", "a.txt", &m_started, &m_ended);
    m_storage->AddDownloadTask("b", "b.txt", &m_started, &m_ended);
    ASSERT_TRUE(RunUntil([&] { return !CloudRequests().empty(); }));
    m_storage->ClearCredentials();
    EXPECT_EQ(m_ended.cancelled, 2);
    EXPECT_EQ(m_started.performed, 1);
    EXPECT_EQ(m_started.cancelled, 1) << "the waiting one was never started";
    EXPECT_EQ(m_storage->GetAccountID(), "");

    const size_t sent = CloudRequests().size();
    EXPECT_THAT(m_storage->ListFiles(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("S3 error listing files: no cloud credentials"));
    m_storage->AddDownloadTask("c", "c.txt", nullptr, &m_ended);
    m_storage->Update();
    EXPECT_FALSE(m_storage->GetIsInProgress()) << "it waits for credentials";
    EXPECT_EQ(CloudRequests().size(), sent);
}

TEST_F(Storage, ASettingsChangeQueuesOneCopyWhileAnotherWaits)
{
    ConfigManager::SetPersistent(true);
    for (int i = 0; i < 50; ++i)
        ConfigManager::SetIntVariable("mirrorTestValue", i);
    ASSERT_TRUE(RunUntil([&] { return Get(Key("config.xml")).has_value() && !m_storage->GetIsInProgress(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_storage->Update();
    int uploads = 0;
    for (const std::string& target : Targets())
        uploads += target.find("config.xml") != std::string::npos;
    EXPECT_EQ(uploads, 1);
    EXPECT_THAT(Get(Key("config.xml")).value_or(""), HasSubstr("49"));
    ConfigManager::SetPersistent(false);
}

TEST_F(Storage, ADestroyedHandlerHasStoppedItsTransfersAndNoLongerMirrorsTheSettings)
{
    m_backend.Stall("storageRead");
    m_storage->AddDownloadTask("a", "a.txt", nullptr, &m_ended);
    m_storage->Update();
    m_storage.reset();
    ConfigManager::SetIntVariable("mirrorTestValue", 1);
    EXPECT_EQ(m_ended.performed + m_ended.cancelled, 0) << "the host hears nothing once it has let go";
}

TEST_F(Storage, ASettingsChangeUnderWayWhenTheHandlerGoesReachesNeitherItNorTheHandlerInItsPlace)
{
    // A setting changed on another thread takes the callback before the handler goes and calls it afterwards.
    const std::function<void()> underWay = ConfigManager::m_variableChangedCallback;
    ASSERT_TRUE(underWay);
    // A handler made in the same place is where a callback holding the old address would land.
    S3Handler* place = m_storage.get();
    place->~S3Handler();
    new (place) S3Handler(m_account.get());
    m_storage->SetCredentials();
    underWay();
    m_storage->Update();
    EXPECT_FALSE(m_storage->GetIsInProgress()) << "the old handler's mirror queued a copy";
}

TEST_F(Storage, AListingCutShortOrOfAnotherShapeGivesNothingAndAnOverlongOneIsReadWhole)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<Contents><Key>" + Key("f" + std::to_string(i)) + "</Key><Size>" + std::to_string(i) +
                "</Size></Contents>";
    const std::string listing = "<ListBucketResult><Name>tevoran.user.data</Name>" + many + "</ListBucketResult>";
    struct Case
    {
        const char* name;
        std::string body;
        size_t count;
    };
    const Case cases[] = {
        {"cut short", listing.substr(0, 4000), 0},
        {"another document", "<ListAllMyBucketsResult><Buckets/></ListAllMyBucketsResult>", 0},
        {"entries without a key", "<ListBucketResult><Contents><Size>3</Size></Contents><Contents/></ListBucketResult>",
         0},
        {"a hundred thousand files", listing, 100000},
    };
    for (const Case& c : cases)
    {
        m_backend.Plan("storageList", 200, c.body, k_xml);
        const std::map<std::string, unsigned long long> files = m_storage->ListFiles();
        EXPECT_EQ(files.size(), c.count) << c.name;
        if (c.count > 0)
        {
            EXPECT_EQ(files.at("f99999"), 99999u) << c.name;
        }
    }
    EXPECT_THAT(Log(), HasSubstr("S3 error listing files: the listing is not XML"));
}
