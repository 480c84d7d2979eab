#include "aws/awscore.h"
#include "aws/s3handler.h"
#include "configsettings/configmanager.h"
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/relay/exhibrarelay.h"
#include "online/http/service.h"
#include "online/userauthenticator.h"
#include "support/data/fakebackend.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace bfs = boost::filesystem;

namespace
{
constexpr const char* k_password = "pa55+/w?rd>>";
constexpr const char* k_catalogueToken = "catalogue-t0ken";

/// The back-end's secrets: the password, the user token, the cloud secret and session tokens of both credential
/// sets, the catalogue token and the storage's pre-signed signature.
const std::vector<std::string> k_secrets = {k_password,
                                            "fake-user-token",
                                            k_catalogueToken,
                                            "fake-aws-secret",
                                            "fake-aws-secret_dydb_s3",
                                            "fake-session-token",
                                            "fake-session-token_dydb_s3",
                                            "fake-signature"};

/// Standard error, into a file, for as long as it lives.
class CapturedStandardError
{
public:
    CapturedStandardError() : m_saved(dup(STDERR_FILENO))
    {
        const int file = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~CapturedStandardError()
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

std::string s_log;

/// Every file that the program wrote below the home folder, but the remembered login and the back-end's own.
std::vector<bfs::path> WrittenFiles(const bfs::path& cache, const bfs::path& backend)
{
    std::vector<bfs::path> files;
    for (bfs::recursive_directory_iterator entry(bfs::current_path()), end; entry != end; ++entry)
    {
        if (entry->path() == backend)
            entry.disable_recursion_pending();
        else if (bfs::is_regular_file(entry->path()) && entry->path() != cache)
            files.push_back(entry->path());
    }
    return files;
}
} // namespace

TEST(Secrets, NoneReachesTheLogStandardErrorOrAFileButTheCache)
{
    ConfigManager::SetPersistent(false);
    FakeBackend backend;
    for (const auto& [setting, service] : {std::pair{"accountURL", "account"},
                                           {"exhibraRelayURL", "relay"},
                                           {"presentationCatalogueURL", "catalogue"},
                                           {"awsS3Endpoint", "storage"}})
        backend.PointAt(setting, service);
    ConfigManager::SetStringVariable("exhibraWebURL", "https://share.example.org");
    ConfigManager::SetStringVariable("presentationCatalogueToken", k_catalogueToken);
    LoggingFunc = [](const char* format, va_list arguments) { s_log += ZR::FormatV(format, arguments); };
    Aws::InitAPI({});
    WebUtils::Service::GetInstance().Init(2, {});
    {
        const CapturedStandardError capture;
        UserAuthenticator account;
        ASSERT_EQ(account.LogIn({"ada@example.org", k_password, true}), UserAuthenticator::k_accepted);
        EXPECT_EQ(account.LogInWithToken(), UserAuthenticator::k_accepted);

        ExhibraRelay relay;
        relay.SetRoomManager(nullptr, &account);
        ZR::ReplaceFile("talk.qzp", std::string("a presentation"));
        EXPECT_THAT(relay.HandleUpload("presentations", "talk", "", false, false, "talk.qzp", "notes"),
                    testing::Not(testing::HasSubstr("fake-signature")));
        EXPECT_TRUE(PresentationsDataSupplier().DeleteEntry(3));

        S3Handler storage(&account);
        storage.SetCredentials();
        storage.AddUploadTask(bfs::absolute("talk.qzp"), "admin7/talk.qzp");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do
        {
            storage.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while ((storage.GetIsInProgress() || backend.Journal("storage").size() < 2) &&
                 std::chrono::steady_clock::now() < deadline);
    }
    WebUtils::Service::GetInstance().Shutdown();
    Aws::ShutdownAPI({});
    LoggingFunc = nullptr;

    ASSERT_EQ(backend.Journal("storage").size(), 2u) << "the relay's upload and the storage's";
    const bfs::path cache = ZR::FileSystem::GetAbsolutePath("UserAuth_1_8_0.bin", ZR::Location::ProgramData);
    ASSERT_TRUE(bfs::exists(cache));
    std::vector<std::pair<std::string, std::string>> places = {
        {"the log", s_log}, {"standard error", ZR::ReadWholeFile("stderr.txt").value_or("")}};
    for (const bfs::path& file : WrittenFiles(cache, bfs::absolute("backend")))
        places.emplace_back(file.string(), ZR::ReadWholeFile(file).value_or(""));
    EXPECT_GT(places.size(), 2u) << "the relay's and the storage's files at least";
    for (const auto& [place, text] : places)
        for (const std::string& secret : k_secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << place;
}
