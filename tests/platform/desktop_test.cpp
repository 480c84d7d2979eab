/*
 * Checks the desktop side of the platform layer against real files in the working folder: known
 * folders, path encoding, file mappings, memory figures and dialogs. Environment variables steer
 * the folder and dialog tests, and a small shell script named zenity plays the user who answers.
 */
#include "platform/dialogs.h"
#include "platform/knownfolders.h"
#include "platform/mappedfile.h"
#include "platform/process.h"
#include "support/platform/scopedenvironment.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Platform;

namespace
{
void WriteText(const fs::path& path, const std::string& text)
{
    // A bare name such as "mapped" has an empty parent path, so the path is made absolute first.
    fs::create_directories(fs::absolute(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on file before
    // anyone reads or runs it.
    std::ofstream(path.string()) << text;
}

TEST(KnownFolders, FollowTheDesktopsSettings)
{
    const fs::path home = fs::absolute("Zoë");
    const ScopedEnvironment homeVariable("HOME", home.string());
    // The XDG rules accept absolute paths only, so the default below the home folder is expected.
    const ScopedEnvironment relativeIsIgnored("XDG_STATE_HOME", "state");
    const ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    WriteText(home / ".config/user-dirs.dirs",
              "# XDG_VIDEOS_DIR=\"/old\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_PICTURES_DIR=\"/mnt/bilder\"\n");

    EXPECT_EQ(GetKnownFolder(KnownFolder::State), home / ".local/state");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Data), "/srv/data");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Music), home / "Musik");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Pictures), "/mnt/bilder");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Videos), home / "Videos");
    EXPECT_TRUE(fs::exists(GetModuleFolder() / "libtevoran_platform.so")) << "the library that holds this code";
}

TEST(Paths, WideNamesAreUtf8InAnyLocale)
{
    EXPECT_EQ(fs::path(L"µ€").string(), "µ€");
    EXPECT_EQ(fs::path("µ€").wstring(), L"µ€");
}

TEST(MappedFile, HoldsTheFileAcrossMoves)
{
    WriteText("mapped", "voxels");
    WriteText("empty", "");
    MappedFile file;
    // One move by assignment and one by construction; the bytes are then read through the last
    // owner.
    file = MappedFile("mapped");
    const MappedFile moved(std::move(file));
    EXPECT_EQ(std::string(moved.GetBytes().begin(), moved.GetBytes().end()), "voxels");
    // An empty file counts as valid although mmap refuses a length of zero, while a folder does
    // not.
    EXPECT_TRUE(MappedFile("empty").Valid());
    EXPECT_FALSE(MappedFile("missing").Valid());
    EXPECT_FALSE(MappedFile(".").Valid());
}

TEST(Process, ReportsPlausibleMemory)
{
    EXPECT_GT(GetProcessMemory().resident, 1u << 20);
    EXPECT_GT(GetMemoryStatus().availablePhysical, 0u);
    EXPECT_GT(GetMemoryStatus().totalPhysical, GetMemoryStatus().availablePhysical);
}

TEST(DesktopDialogs, TranslateTheAnswersAndNeverRunUnattended)
{
    const auto answerWith = [](const std::string& script) {
        WriteText("bin/zenity", "#!/bin/sh\n" + script + "\n");
        fs::permissions("bin/zenity", fs::owner_all);
    };
    // With only this folder on the path, the scripts must keep to what the shell has built in,
    // such as echo and exit.
    const ScopedEnvironment path("PATH", fs::absolute("bin").string());
    const ScopedEnvironment display("DISPLAY", ":0");
    const Message two{.text = "$(false)", .buttons = {"Yes", "Later"}};
    const Message three{.buttons = {"Debug", "Ignore", "Continue"}};

    // The same script and message give button 1 once TEVORAN_UNATTENDED is emptied below, so this
    // step relies on the environment that the run starts with.
    answerWith("echo Later; exit 1");
    EXPECT_EQ(GetDialogs()->ShowMessage(two), std::nullopt);

    const ScopedEnvironment attended("TEVORAN_UNATTENDED", "");
    // The printed label decides, despite the exit status of 1: "Later" is at index 1.
    EXPECT_EQ(GetDialogs()->ShowMessage(two), 1u);
    answerWith("exit 1");
    EXPECT_EQ(GetDialogs()->ShowMessage(two), std::nullopt);
    // A failing exit without a label means no answer for two buttons, but the last of three, index
    // 2.
    EXPECT_EQ(GetDialogs()->ShowMessage(three), 2u);
    EXPECT_EQ(GetDialogs()->ChooseFile({}), std::nullopt);
    answerWith("echo '/data/a b.json'");
    EXPECT_EQ(GetDialogs()->ChooseFile({}), fs::path("/data/a b.json"));
    fs::remove("bin/zenity");
    EXPECT_EQ(GetDialogs()->ShowMessage(three), std::nullopt);
}
} // namespace
