#include "configsettings/configmanager.h"
#include "zrframework/profilerlog.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing::HasSubstr;
using testing::Not;
using ZR::FileHandle;

namespace
{
TEST(VariableConfigurations, WritesByTypeAndThenByHash)
{
    VariableConfigurations store;
    ASSERT_TRUE(store.Load(FileHandle::ViewOf(R"(<other /><config>
        <string name="s" value="&lt;&amp;&quot;&#10;" /> <int name="a" value="9" /> <int name="a" value="1" />
        <int name="b" value="1" /> <Int name="skipped" value="1" /> <quat name="q" value="1 0 0 .5" />
        <bool name="a" value="1" /> <float name="f" /> text </config>)")));
    store.SetInt("c", 1);

    const FileHandle file = FileHandle::CreateInMemory();
    ASSERT_TRUE(store.Save(file));
    EXPECT_EQ(file.GetView(), "<?xml version=\"1.0\"?>\n<config>\n"
                              "\t<bool name=\"a\" value=\"True\" />\n"
                              "\t<int name=\"b\" value=\"1\" />\n"
                              "\t<int name=\"a\" value=\"1\" />\n"
                              "\t<int name=\"c\" value=\"1\" />\n"
                              "\t<float name=\"f\" value=\"0.000000\" />\n"
                              "\t<quat name=\"q\" value=\"1.000000 0.000000 0.000000 0.500000\" />\n"
                              "\t<string name=\"s\" value=\"&lt;&amp;&quot;&#10;\" />\n</config>\n");
}

/// The settings are process-wide, so each run of the application is a child process, in a home with a non-ASCII name.
struct Settings : testing::Test
{
    ~Settings() override { fs::remove_all(home); }

    void InNewProcess(const std::function<void()>& body)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("HOME", home.c_str(), 1);
            setenv("LANG", "C", 1);
            unsetenv("XDG_STATE_HOME");
            ZR::FileSystem::AddResourcesSearchPath(fs::path(std::getenv("TEVORAN_SOURCE_DIR")) / "assets");
            body();
            std::fflush(nullptr);
            _exit(HasFailure());
        }
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }

    std::string Saved(const char* name = "config.xml") const { return ZR::ReadWholeFile(folder / name).value_or(""); }
    static std::string Log() { return ProfilerLog::GetInstance().GetText(); }

    const fs::path home = fs::temp_directory_path() / fs::unique_path("Jürgen-顕微鏡-%%%%%%");
    const fs::path folder = home / ".local/state/Tevoran";
};

TEST_F(Settings, AFirstStartCreatesThemFromUsableDefaults)
{
    InNewProcess([] {
        ConfigManager::LoadConfig();
        for (const char* name : {"videoCaptureResolution", "captureFrameRate", "shollRadiusInterval"})
            EXPECT_GT(ConfigManager::GetIntVariable(name), 0) << name;
        for (const char* name : {"controllerSmoothing", "blockStop", "voxelDistortionCoeff", "cameraSmoothing"})
            EXPECT_GE(ConfigManager::GetFloatVariable(name), 1) << name;
        EXPECT_EQ(Log(), "");
    });
    EXPECT_THAT(Saved(), HasSubstr("<bool name=\"GrabMove\""));
}

TEST_F(Settings, ANewNameSurvivesARestartAndAReset)
{
    InNewProcess([] {
        ConfigManager::LoadConfig();
        ConfigManager::SetStringVariable("hostNote", " 5 µm <\"a\">\n");
        ConfigManager::SetIntVariable("captureFrameRate", 45);
    });
    EXPECT_FALSE(fs::exists(folder / "config.tmp"));
    InNewProcess([] {
        EXPECT_EQ(ConfigManager::GetEarlyStringVariable("hostNote", "none"), " 5 µm <\"a\">\n");
        ConfigManager::LoadConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("captureFrameRate"), 45);
        ConfigManager::ResetConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("captureFrameRate"), 30);
        EXPECT_EQ(ConfigManager::GetStringVariable("hostNote"), " 5 µm <\"a\">\n");
    });
}

TEST_F(Settings, AFullDiskLeavesTheOldFile)
{
    InNewProcess([] { ConfigManager::LoadConfig(); });
    const std::string before = Saved();
    InNewProcess([] {
        ConfigManager::LoadConfig();
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ConfigManager::SetIntVariable("maxLevel", 3);
        EXPECT_THAT(Log(), HasSubstr("E: "));
        EXPECT_EQ(ConfigManager::GetIntVariable("maxLevel"), 3);
    });
    EXPECT_GT(before.size(), 1000u);
    EXPECT_EQ(Saved(), before);
    EXPECT_FALSE(fs::exists(folder / "config.tmp"));
}

TEST_F(Settings, AMissingVariableIsRestoredOrElseZero)
{
    ZR::ReplaceFile(folder / "config.xml", "<config><int name='mine' value='7' /></config>");
    InNewProcess([] {
        ConfigManager::LoadConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("captureFrameRate"), 30);
        EXPECT_THAT(Log(), HasSubstr("\"captureFrameRate\" that does not exist"));
        EXPECT_THAT(Log(), Not(HasSubstr("didn't help")));
        EXPECT_EQ(ConfigManager::GetIntVariable("showLabels"), 0);
        EXPECT_THAT(Log(), HasSubstr("Reset of settings didn't help. Stopping"));
        EXPECT_EQ(ConfigManager::GetStringVariable(nullptr), "");
    });
    EXPECT_THAT(Saved(), HasSubstr("captureFrameRate"));
    EXPECT_THAT(Saved(), HasSubstr("mine"));
}

TEST_F(Settings, ADamagedFileIsKeptAside)
{
    const std::string damaged = "<config><int name='captureFrameRate' value='60' /><int na";
    ZR::ReplaceFile(folder / "config.xml", damaged);
    InNewProcess([] {
        ConfigManager::LoadConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("captureFrameRate"), 30);
        EXPECT_EQ(ConfigManager::GetFloatVariable("cameraSmoothing"), 1);
        // The defaults are there at once, not fetched one by one as missing.
        EXPECT_THAT(Log(), Not(HasSubstr("does not exist")));
    });
    EXPECT_EQ(Saved("config.damaged.xml"), damaged);
    EXPECT_THAT(Saved(), HasSubstr("<bool name=\"GrabMove\""));
}

TEST_F(Settings, AProgramThatNeverLoadsThemDoesNotWipeThem)
{
    ZR::ReplaceFile(folder / "config.xml", "<config><int name='a' value='7' /><int name='b' value='7' /></config>");
    InNewProcess([] {
        ConfigManager::m_variables.SetInt("b", 8);
        ConfigManager::SaveConfig();
        ConfigManager::SetPersistent(false);
        ConfigManager::SetIntVariable("a", 9);
    });
    EXPECT_THAT(Saved(), HasSubstr("name=\"a\" value=\"7\""));
    EXPECT_THAT(Saved(), HasSubstr("name=\"b\" value=\"8\""));
}

TEST_F(Settings, TheCallbackSeesTheSavedFileAndACopyTakesEffectOnLoading)
{
    InNewProcess([this] {
        ConfigManager::LoadConfig();
        int calls = 0;
        ConfigManager::SetVariableChangedCallback([&] {
            ++calls;
            EXPECT_EQ(ConfigManager::CreateTempConfig(), folder / "temp_config.xml");
        });
        ConfigManager::SetIntVariable("maxLevel", 3);
        ConfigManager::Init();
        ConfigManager::SetIntVariable("maxLevel", 4);
        EXPECT_EQ(calls, 1);

        ConfigManager::CopyTempToConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("maxLevel"), 4);
        for (const char* name : {"config.xml", "temp_config.xml"})
            EXPECT_EQ(fs::status(folder / name).permissions(), fs::owner_read | fs::owner_write) << "tokens " << name;
        ConfigManager::LoadConfig();
        EXPECT_EQ(ConfigManager::GetIntVariable("maxLevel"), 3);
    });
}

TEST_F(Settings, SetsAndResetsFromManyThreadsAllReachTheFile)
{
    static constexpr std::array k_names = {"t0", "t1", "t2", "t3", "t4", "t5"};
    InNewProcess([] {
        ConfigManager::LoadConfig();
        std::vector<std::jthread> threads;
        for (const char* name : k_names)
            threads.emplace_back([name] {
                for (int value = 1; value <= 5; ++value)
                {
                    ConfigManager::SetVariableChangedCallback([] { ConfigManager::GetBoolVariable("FXAA"); });
                    ConfigManager::SetIntVariable(name, value);
                    ConfigManager::ResetVariable("maxLevel");
                }
            });
    });
    for (const char* name : k_names)
        EXPECT_THAT(Saved(), HasSubstr(std::string(name) + "\" value=\"5\""));
}
} // namespace
