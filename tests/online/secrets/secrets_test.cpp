#include "aws/awscore.h"
#include "aws/s3handler.h"
#include "configsettings/configmanager.h"
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/relay/exhibrarelay.h"
#include "online/http/service.h"
#include "online/userauthenticator.h"
#include "support/data/fakebackend.h"
#include "support/sweep/secretsweep.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdio>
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

/// The stand-in back-end with the services of the scenario below, for as long as it lives.
struct ScenarioServices
{
    ScenarioServices()
    {
        ConfigManager::SetPersistent(false);
        for (const auto& [setting, service] : {std::pair{"accountURL", "account"},
                                               {"exhibraRelayURL", "relay"},
                                               {"presentationCatalogueURL", "catalogue"},
                                               {"awsS3Endpoint", "storage"}})
            backend.PointAt(setting, service);
        ConfigManager::SetStringVariable("exhibraWebURL", "https://share.example.org");
        ConfigManager::SetStringVariable("presentationCatalogueToken", k_catalogueToken);
        Aws::InitAPI({});
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~ScenarioServices()
    {
        WebUtils::Service::GetInstance().Shutdown();
        Aws::ShutdownAPI({});
    }

    FakeBackend backend;
};
} // namespace

// Each program of the online tests sweeps for secrets after each of its tests; this one runs a login, its refresh, a
// relay upload, a catalogue change and a storage upload, and makes sure that the sweep knows what to look for.
TEST(Secrets, NoneReachesTheLogStandardErrorOrAFileButTheCache)
{
    {
        ScenarioServices services;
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
        } while ((storage.GetIsInProgress() || services.backend.Journal("storage").size() < 2) &&
                 std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(services.backend.Journal("storage").size(), 2u) << "the relay's upload and the storage's";
    }

    ASSERT_TRUE(bfs::exists(ZR::FileSystem::GetAbsolutePath("UserAuth_1_8_0.bin", ZR::Location::ProgramData)));
    EXPECT_THAT(SecretSweep::KnownSecrets(), testing::IsSupersetOf(k_secrets));
    for (const SecretSweep::Find& find : SecretSweep::Sweep())
        ADD_FAILURE() << find.secret << " in " << find.place;
}

TEST(Secrets, TheSweepFindsThemInTheLogOnStandardErrorInAFileAndInTheStorage)
{
    ScenarioServices services;
    UserAuthenticator account;
    ASSERT_EQ(account.LogIn({"ada@example.org", k_password, true}), UserAuthenticator::k_accepted);
    QZWARNING("token %s", "fake-user-token");
    std::fprintf(stderr, "%s\n", k_password);
    ZR::ReplaceFile("notes/leak.txt", std::string("fake-aws-secret"));
    ZR::ReplaceFile(services.backend.GetStorageFolder() / "admin7" / "config.xml", std::string("fake-session-token"));

    using testing::Field;
    EXPECT_THAT(
        SecretSweep::Sweep(),
        testing::UnorderedElementsAre(
            AllOf(Field(&SecretSweep::Find::secret, "fake-user-token"), Field(&SecretSweep::Find::place, "the log")),
            AllOf(Field(&SecretSweep::Find::secret, k_password), Field(&SecretSweep::Find::place, "standard error")),
            Field(&SecretSweep::Find::place, testing::EndsWith("notes/leak.txt")),
            Field(&SecretSweep::Find::place, testing::EndsWith("storage/admin7/config.xml"))));
    SecretSweep::Forget();
    bfs::remove_all("notes");
    bfs::remove_all(services.backend.GetStorageFolder() / "admin7");
}
