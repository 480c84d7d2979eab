/*
 * Follows avatars from a web address through download, cache file and loading to the drawn
 * picture, and on to other users in a session. The model tests alter one piece of a small valid
 * model at a time and expect it to be refused or read accordingly. The other tests run the
 * application against a local web server; a download only stores the file, and frames have to pass
 * before the avatar is there to draw.
 */
#include "avatarmanager/avatarmanager.h"

#include "avatarmanager/model/avatarmodel.h"
#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "network/packet.h"
#include "statesync/worldstate.h"
#include "support/application/apptest.h"
#include "support/application/testavatar.h"
#include "support/data/loopbackserver.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace
{
TEST(AvatarModel, CacheNamesKeepTheLastPartAndAddTheVersion)
{
    // The version goes before the last dot, so "c.d.glb" becomes "c.d.255.glb". A backslash
    // separates parts like a slash, a name without a dot gets number and ending appended, and an
    // address that ends in a slash leaves only "1.glb".
    const std::tuple<std::string, int, std::string> cases[] = {
        {"https://models.example/models/ab12.glb", 3, "ab12.3.glb"},
        {"https://models.example/x.glb", 0, "x.0.glb"},
        {"plain", 7, "plain7.glb"},
        {"a\\b\\c.d.glb", 255, "c.d.255.glb"},
        {"https://models.example/", 1, "1.glb"},
    };
    for (const auto& [url, version, name] : cases)
        EXPECT_EQ(Avatar::GetCacheName(url, version), name) << url;
}

TEST(AvatarModel, RefusesWhatCannotBeDrawnSafely)
{
    std::string error, warning;
    // The unaltered model must load, so that each refusal below is due to its one change.
    ASSERT_NE(Avatar::LoadModel(MakeTestAvatar(), error, warning), nullptr) << error;

    // Each pair replaces one piece of the model's JSON. Among the faults are references to outside
    // files, nesting 100,000 levels deep, indices beyond the end of their list, a node that is its
    // own child, and types that do not fit their use.
    const std::pair<std::string, std::string> faults[] = {
        {R"("buffers":[{)", R"("buffers":[{"uri":"/etc/passwd",)"},
        {R"("version":"2.0")", R"("version":"2.0","extras":)" + std::string(100'000, '[') + std::string(100'000, ']')},
        {R"("images":[{"bufferView":4,"mimeType":"image/png"}])", R"("images":[{"uri":"face.png"}])"},
        {R"("count":4,"type":"VEC3"},)", R"("count":5,"type":"VEC3"},)"},
        {R"("componentType":5123,"count":6)", R"("componentType":5126,"count":6)"},
        {R"("POSITION":0,)", R"("POSITION":9,)"},
        {R"("children":[1])", R"("children":[0])"},
        {R"({"mesh":0})", R"({"mesh":4})"},
        {R"("indices":3,)", ""},
        {R"("material":0)", R"("material":2)"},
        {R"("targets":[{"POSITION":2}])", R"("targets":[{"NORMAL":2}])"},
        {R"("scenes":[{"nodes":[0]}])", R"("scenes":[])"},
        {R"("type":"VEC2"})", R"("type":"MAT2"})"},
        {R"("bufferView":2,"componentType":5126,"count":4,"type":"VEC3"})",
         R"("bufferView":2,"componentType":5126,"count":4,"type":"VEC3","sparse":{"count":1,
            "indices":{"bufferView":3,"componentType":5125},"values":{"bufferView":0}}})"},
    };
    for (const auto& [from, to] : faults)
    {
        const std::string file = MakeTestAvatar(from, to);
        // If the text to replace were not found, the file would stay valid and the case would test
        // nothing.
        ASSERT_NE(file, MakeTestAvatar()) << from;
        // Cleared so that the message found afterwards comes from this load.
        error.clear();
        EXPECT_EQ(Avatar::LoadModel(file, error, warning), nullptr) << to;
        EXPECT_FALSE(error.empty()) << to;
    }
    EXPECT_EQ(Avatar::LoadModel(MakeTestAvatar().substr(0, 300), error, warning), nullptr);
}

TEST(AvatarModel, SparseValuesReplaceTheirElements)
{
    // The third index, 2, names the third position, which moves to the first position's place.
    const std::string file = MakeTestAvatar(R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC3"})",
                                            R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC3","sparse":{
            "count":1,"indices":{"bufferView":3,"byteOffset":4,"componentType":5123},"values":{"bufferView":0}}})");
    std::string error, warning;
    const auto model = Avatar::LoadModel(file, error, warning);
    ASSERT_NE(model, nullptr) << error;
    // Byte offset 4 skips two 16-bit indices, so the sparse entry reads the third index, 2. That
    // element starts 2 x 12 = 24 bytes into the view.
    const std::vector<uint8_t> bytes = Avatar::GetViewBytes(*model, 2);
    float moved[3];
    std::memcpy(moved, bytes.data() + 24, sizeof moved);
    EXPECT_EQ(glm::make_vec3(moved), glm::vec3(-0.2f, 0.448f, 0));
}

class Avatars : public AppTest
{
protected:
    // Each test starts without an own avatar; those that need one set its address themselves.
    Avatars() { ConfigManager::SetStringVariable("avatarGlbURL", ""); }

    AvatarManager& Manager() { return *GetCore().GetAvatarManager(); }

    /// Serves the model, or `reply`, at every address.
    void Serve(HttpReply reply)
    {
        // The reply is captured by value because the server outlives this call. The new server is
        // made before the old one goes, so addresses have to be asked for again after each call.
        m_server = std::make_unique<LoopbackServer>([reply](const HttpRequest&) { return reply; });
    }

    static fs::path Cached(const std::string& name)
    {
        return ZR::FileSystem::GetAbsolutePath(fs::path("avatars") / name, ZR::Location::LocalAppData);
    }

    void StepUntilLoaded(int slot)
    {
        EXPECT_TRUE(StepUntil([&] { return Manager().HasUserAvatar(slot); }));
    }

    /// The own avatar at the head's place, seen from 1 in front of it.
    Picture DrawOwn(float mouth, Avatar::Emotion emotion = Avatar::Neutral)
    {
        ZR::FrameBuffer target;
        EXPECT_EQ(target.Create(128, 128, true, true, true, false), 0);
        // Made before the target is bound, so that it is the earlier target that comes back. The
        // picture in the return statement is read before this is destroyed.
        const ZR::ScopedRenderTarget restore;
        target.Bind();
        glViewport(0, 0, 128, 128);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        ZR::Camera camera;
        camera.SetUp({0, 1, 0});
        camera.SetPosition({0, 0, -1});
        camera.LookAt({0, 0, 0});
        camera.SetClipPlanes(0.07f, 100);
        // At distance 1, a 60 degree view reaches 0.577 up and down. With 64 pixels for each half,
        // row 10 lies about 0.49 above the centre and row 100 about 0.32 below.
        camera.SetFieldOfView(60, 1);
        camera.UpdateProjection();
        const ZR::ScopedCapability depth(GL_DEPTH_TEST, true);
        Manager().Draw(&camera, AvatarManager::k_ownSlot, glm::mat4(1), mouth, emotion);
        target.BindForReading();
        return Picture::Read({128, 128});
    }

    std::unique_ptr<LoopbackServer> m_server;
};

TEST_F(Avatars, TheOwnAvatarCountsItsVersionsAndShows)
{
    Serve({200, MakeTestAvatar()});
    EXPECT_FALSE(Manager().HasUserAvatar(AvatarManager::k_ownSlot));
    // Fetching the same address again counts as a new version, starting at 0.
    for (int version : {0, 1, 2})
    {
        ASSERT_TRUE(Manager().DownloadAvatar(m_server->GetUrl("/me.glb")));
        EXPECT_EQ(ConfigManager::GetIntVariable("avatarGlbVersion"), version);
    }
    EXPECT_EQ(ConfigManager::GetStringVariable("avatarGlbURL"), m_server->GetUrl("/me.glb"));
    // The version goes from 255 back to 0, the range of one byte.
    ConfigManager::SetIntVariable("avatarGlbVersion", 255);
    ASSERT_TRUE(Manager().DownloadAvatar(m_server->GetUrl("/me.glb")));
    EXPECT_EQ(ConfigManager::GetIntVariable("avatarGlbVersion"), 0);
    ASSERT_TRUE(Manager().DownloadAvatar(m_server->GetUrl("/other.glb")));
    // A different address starts over at 0 instead of going on to 1.
    EXPECT_EQ(ConfigManager::GetIntVariable("avatarGlbVersion"), 0);
    StepUntilLoaded(AvatarManager::k_ownSlot);

    // The two pictures differ only in how far the mouth is open, so the change at the upper row
    // comes from the mouth's target alone.
    const Picture closed = DrawOwn(0), open = DrawOwn(0.5f);
    closed.Save("avatar-neutral");
    open.Save("avatar-mouth-open");
    EXPECT_TRUE(IsNear(closed.Center(), {0x20, 0xe0, 0x40, 255}, 8));
    EXPECT_TRUE(IsNear(closed.At(64, 10), {0, 0, 0, 255})) << "nothing above the square";
    // The open mouth weighs the lifting target fully: 2 x 0.3 upwards.
    EXPECT_TRUE(IsNear(open.At(64, 10), {0x20, 0xe0, 0x40, 255}, 24));
    EXPECT_TRUE(IsNear(open.At(64, 100), {0, 0, 0, 255}));

    // Deleting removes the cached file and the setting, but not the model already in memory.
    AvatarManager::DeleteAvatar();
    EXPECT_FALSE(fs::exists(Cached("avatar.glb")));
    EXPECT_EQ(ConfigManager::GetStringVariable("avatarGlbURL"), "");
    EXPECT_TRUE(Manager().HasUserAvatar(AvatarManager::k_ownSlot)) << "what is loaded stays";
}

TEST_F(Avatars, OnlyWebAddressesAndFilesOfSaneSizeAreFetched)
{
    Serve({200, MakeTestAvatar()});
    const std::string url = m_server->GetUrl("/peer.glb");
    for (const char* bad : {"file:///etc/passwd", "ftp://localhost/peer.glb", "/etc/passwd"})
        EXPECT_FALSE(Manager().DownloadAvatar(bad, 1, 3, true)) << bad;
    // The refusal has to come before any request is sent.
    EXPECT_TRUE(m_server->GetRequests().empty());

    ASSERT_TRUE(Manager().DownloadAvatar(url, 4, 3, true));
    EXPECT_TRUE(fs::is_regular_file(Cached("peer.4.glb")));
    EXPECT_EQ(ConfigManager::GetStringVariable("avatarGlbURL"), "") << "another user's avatar is not the own";

    // The body is a valid model, so the status alone must lead to the refusal.
    Serve({404, MakeTestAvatar()});
    EXPECT_FALSE(Manager().DownloadAvatar(m_server->GetUrl("/peer.glb"), 5, 3, true));
    // One byte more than 64 MiB.
    Serve({200, std::string((64 << 20) + 1, 'x')});
    EXPECT_FALSE(Manager().DownloadAvatar(m_server->GetUrl("/peer.glb"), 5, 3, true));
    EXPECT_FALSE(fs::exists(Cached("peer.5.glb")));
}

TEST_F(Avatars, ThoseOfOtherUsersFollowTheSession)
{
    // The application hosts the session and joins it as the first user; a second client in this process is the other
    // user, who announces the avatar of the same settings.
    Serve({200, MakeTestAvatar()});
    ConfigManager::SetIntVariable("serverUDP", 27311);
    // Both settings are in place before the clients connect, since the second client announces
    // them.
    ConfigManager::SetStringVariable("avatarGlbURL", m_server->GetUrl("/models/peer.glb"));
    ConfigManager::SetIntVariable("avatarGlbVersion", 6);
    GetCore().GetLocalServer()->Run("lab");
    ASSERT_TRUE(GetCore().GetLocalServer()->IsRunning());
    MultiplayerClient& own = *GetCore().GetMultiplayerClient();
    own.Init();
    own.Connect({.address = 0x7F000001}, "");
    // Waiting here makes sure that the application is user 1, which leaves slot 2 to the client
    // that joins next.
    ASSERT_TRUE(StepUntil([&] { return own.GetUserId() == 1; }));

    // The second client has its own world state, apart from the application's. It is declared
    // before the client that points to it and is therefore destroyed after it.
    StateSync::WorldState otherState;
    otherState.Reset();
    MultiplayerClient other(&otherState);
    other.Init();
    other.Connect({.address = 0x7F000001}, "");
    EXPECT_TRUE(StepUntil([&] {
        // The application's frames do not drive the second client, so it is updated by hand
        // between them.
        other.Update(k_frameSeconds);
        return Manager().HasUserAvatar(2);
    }));
    EXPECT_FALSE(Manager().HasUserAvatar(1)) << "the own slot is left alone";
    // The 6 in the name shows that the announced version reached the application along with the
    // address.
    EXPECT_TRUE(fs::is_regular_file(Cached("peer.6.glb")));
    EXPECT_EQ(m_server->GetRequests().size(), 1u) << "downloaded once";

    other.Disconnect();
    other.Deinit();
    own.Disconnect();
    own.Deinit();
    // The server stops last, after both clients have left.
    GetCore().GetLocalServer()->Stop();
}
} // namespace
