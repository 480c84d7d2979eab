#include "aws/s3handler.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "fakecloud.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

namespace
{
constexpr const char* k_folder = "id 42_dydb_s3";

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
    m_cloud.Put(Key("top.txt"), "top");
    m_storage->AddDownloadTask("top.txt", "fetched.txt", nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 3));
    EXPECT_EQ(m_started.performed, 1);
    EXPECT_EQ(m_ended.performed, 3);
    EXPECT_FALSE(m_storage->GetIsInProgress());
    EXPECT_EQ(m_storage->GetProgress(), 0.0f);

    EXPECT_EQ(m_cloud.Get("a b/ü+~?.bin"), "some bytes");
    EXPECT_EQ(ZR::ReadWholeFile("fetched.txt"), "top");
    EXPECT_THAT(m_storage->ListFiles(), ElementsAre(Pair("sub dir/..x/ü+?.bin", 10u), Pair("top.txt", 3u)));
    EXPECT_TRUE(m_storage->DeleteS3File("top.txt"));
    EXPECT_FALSE(m_storage->DeleteS3File("top.txt"));
    EXPECT_THAT(Log(), HasSubstr("S3 error deleting top.txt: "));
    const std::vector<std::string> targets = m_cloud.Targets();
    const auto indexOf = [&](const std::string& target) {
        const size_t index = std::find(targets.begin(), targets.end(), target) - targets.begin();
        EXPECT_LT(index, targets.size()) << target;
        return index;
    };
    ExpectRequestsRight({
        {indexOf("PUT /tevoran.user.data/a%20b/%C3%BC%2B~%3F.bin"), "s3", "PutObject",
         R"({"Bucket": "tevoran.user.data", "Key": "a b/ü+~?.bin", "ContentType": "application/octet-stream"})"},
        {indexOf("GET /tevoran.user.data?prefix=id%2042_dydb_s3%2F"), "s3", "ListObjects",
         R"({"Bucket": "tevoran.user.data", "Prefix": "id 42_dydb_s3/"})"},
        {indexOf("DELETE /tevoran.user.data/id%2042_dydb_s3/top.txt"), "s3", "DeleteObject",
         R"({"Bucket": "tevoran.user.data", "Key": "id 42_dydb_s3/top.txt"})"},
    });
}

TEST_F(Storage, LargeFilesMoveInPartsAndArriveWhole)
{
    const std::string bytes = Pattern((12u << 20) + 3);
    ZR::ReplaceFile("large.bin", bytes);
    m_storage->AddUploadTask("large.bin", Key("large.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended));
    ASSERT_EQ(m_cloud.Get(Key("large.bin")).value_or("").size(), bytes.size());
    EXPECT_TRUE(m_cloud.Get(Key("large.bin")) == bytes);

    m_storage->AddDownloadTask("large.bin", "copy.bin", nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 2));
    EXPECT_TRUE(ZR::ReadWholeFile("copy.bin") == bytes);
    EXPECT_EQ(m_ended.performed, 2);

    int parts = 0, ranges = 0;
    for (const HttpRequest& request : m_cloud.GetRequests())
    {
        parts += request.target.find("partNumber=") != std::string::npos;
        ranges += request.headers.contains("range");
    }
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(ranges, 3);
    EXPECT_EQ(m_cloud.OpenUploadCount(), 0u);
}

TEST_F(Storage, AFailedDownloadLeavesTheOldFileAndIsBegunAgainAfterAPause)
{
    ZR::ReplaceFile("mine.txt", "the user's own");
    m_cloud.Put(Key("mine.txt"), "new contents");
    std::atomic<int> failures = 0;
    m_cloud.Interject([&](const HttpRequest& request) -> std::optional<HttpReply> {
        if (request.method == "GET" && failures++ == 0)
            return HttpReply{500, "<Error><Code>InternalError</Code><Message>try later</Message></Error>"};
        return std::nullopt;
    });
    m_storage->AddDownloadTask("mine.txt", "mine.txt", nullptr, &m_ended);
    RunUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(failures, 1) << "not begun again at once";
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
    m_cloud.Interject([](const HttpRequest& request) -> std::optional<HttpReply> {
        if (request.target.find("forbidden") != std::string::npos)
            return XmlError(403, "AccessDenied");
        return std::nullopt;
    });
    m_storage->AddUploadTask("local.bin", Key("forbidden"), nullptr, &m_ended);
    m_storage->AddUploadTask("missing.bin", Key("missing"), nullptr, &m_ended);
    m_storage->AddUploadTask("local.bin", Key("fine"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended, 3));
    EXPECT_EQ(m_ended.cancelled, 2);
    EXPECT_EQ(m_ended.performed, 1);
    EXPECT_EQ(m_cloud.Get(Key("fine")), "x");
}

TEST_F(Storage, AnExpiredTokenIsRefreshedOnceAndTheTransferGoesOnWithTheNewCredentials)
{
    AnswerLoginsWith("new");
    ZR::ReplaceFile("local.bin", "x");
    std::atomic<int> expired = 0;
    m_cloud.Interject([&](const HttpRequest&) -> std::optional<HttpReply> {
        if (expired++ == 0)
            return XmlError(400, "ExpiredToken", "gone");
        return std::nullopt;
    });
    m_storage->AddUploadTask("local.bin", Key("after.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntilEnded(m_ended));
    EXPECT_EQ(m_ended.performed, 1);
    EXPECT_THAT(m_cloud.GetRequests().back().headers.at("authorization"), HasSubstr("Credential=newAKID_dydb_s3/"));
    ExpectRequestsRight();
}

TEST_F(Storage, CancellingRemovesWaitingTransfersAndStopsTheRunningOne)
{
    EXPECT_FALSE(m_storage->CancelTransfer("a", "b"));
    EXPECT_THAT(Log(), HasSubstr("Can't cancel transfer now; no transfer is in progress."));

    m_cloud.Put(Key("slow"), "slow");
    m_cloud.Interject([](const HttpRequest& request) -> std::optional<HttpReply> {
        if (request.method == "HEAD")
            return HttpReply::Stall();
        return std::nullopt;
    });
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
    m_cloud.Interject([](const HttpRequest& request) -> std::optional<HttpReply> {
        if (request.target.find("partNumber=") != std::string::npos)
            return HttpReply::Stall();
        return std::nullopt;
    });
    m_storage->AddUploadTask("large.bin", Key("large.bin"), nullptr, &m_ended);
    ASSERT_TRUE(RunUntil([&] { return m_cloud.OpenUploadCount() == 1 && m_cloud.GetRequests().size() > 1; }));
    EXPECT_TRUE(m_storage->CancelTransfer("large.bin", Key("large.bin")));
    ASSERT_TRUE(RunUntilEnded(m_ended));
    EXPECT_EQ(m_ended.cancelled, 1);
    EXPECT_EQ(m_cloud.OpenUploadCount(), 0u) << "the parts sent are discarded";
    EXPECT_THAT(m_cloud.Targets(), testing::Contains(testing::StartsWith(
                                       "DELETE /tevoran.user.data/id%2042_dydb_s3/large.bin?uploadId=")));
    EXPECT_FALSE(m_cloud.Get(Key("large.bin")).has_value());
}

TEST_F(Storage, AnotherAccountCancelsEveryTransferAndLoggingOutStopsRequests)
{
    m_cloud.Interject([](const HttpRequest&) { return std::optional(HttpReply::Stall()); });
    m_storage->AddDownloadTask("a", "a.txt", &m_started, &m_ended);
    m_storage->AddDownloadTask("b", "b.txt", &m_started, &m_ended);
    ASSERT_TRUE(RunUntil([&] { return !m_cloud.GetRequests().empty(); }));
    m_storage->ClearCredentials();
    EXPECT_EQ(m_ended.cancelled, 2);
    EXPECT_EQ(m_started.performed, 1);
    EXPECT_EQ(m_started.cancelled, 1) << "the waiting one was never started";
    EXPECT_EQ(m_storage->GetAccountID(), "");

    const size_t sent = m_cloud.GetRequests().size();
    EXPECT_THAT(m_storage->ListFiles(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("S3 error listing files: no cloud credentials"));
    m_storage->AddDownloadTask("c", "c.txt", nullptr, &m_ended);
    m_storage->Update();
    EXPECT_FALSE(m_storage->GetIsInProgress()) << "it waits for credentials";
    EXPECT_EQ(m_cloud.GetRequests().size(), sent);
}

TEST_F(Storage, ASettingsChangeQueuesOneCopyWhileAnotherWaits)
{
    ConfigManager::SetPersistent(true);
    for (int i = 0; i < 50; ++i)
        ConfigManager::SetIntVariable("mirrorTestValue", i);
    ASSERT_TRUE(RunUntil([&] { return m_cloud.Get(Key("config.xml")).has_value() && !m_storage->GetIsInProgress(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_storage->Update();
    int uploads = 0;
    for (const std::string& target : m_cloud.Targets())
        uploads += target.find("config.xml") != std::string::npos;
    EXPECT_EQ(uploads, 1);
    EXPECT_THAT(m_cloud.Get(Key("config.xml")).value_or(""), HasSubstr("49"));
    ConfigManager::SetPersistent(false);
}

TEST_F(Storage, ADestroyedHandlerHasStoppedItsTransfersAndNoLongerMirrorsTheSettings)
{
    m_cloud.Interject([](const HttpRequest&) { return std::optional(HttpReply::Stall()); });
    m_storage->AddDownloadTask("a", "a.txt", nullptr, &m_ended);
    m_storage->Update();
    m_storage.reset();
    ConfigManager::SetIntVariable("mirrorTestValue", 1);
    EXPECT_EQ(m_ended.performed + m_ended.cancelled, 0) << "the host hears nothing once it has let go";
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
        m_cloud.Interject([&](const HttpRequest& request) -> std::optional<HttpReply> {
            if (request.method != "GET")
                return std::nullopt;
            return HttpReply{200, c.body, {"Content-Type: application/xml"}};
        });
        const std::map<std::string, unsigned long long> files = m_storage->ListFiles();
        EXPECT_EQ(files.size(), c.count) << c.name;
        if (c.count > 0)
        {
            EXPECT_EQ(files.at("f99999"), 99999u) << c.name;
        }
    }
    EXPECT_THAT(Log(), HasSubstr("S3 error listing files: the listing is not XML"));
}
