/*
 * Runs the registration of image series through an external program and checks the files it
 * writes, the progress it reports and its failures. A fixture program, started through a pipe,
 * makes the input volumes and prints a number for how alike two results are. The first test uses
 * the configured elastix program; others swap in a small shell script through the same
 * configuration variable, which makes success, a crash or an error code easy to produce.
 * Registration goes on after WriteRegisteredFiles has returned, so Follow must poll it to the end
 * before results are read.
 */
#include "configsettings/configmanager.h"
#include "foundation/voxels/imageprocessing/registration/elastixregistration.h"
#include "platform/fs.h"
#include "support/graphics/gltest.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
std::string s_log;

class Registration : public testing::Test
{
protected:
    Registration()
    {
        MountDataArchive();
        ConfigManager::SetStringVariable("elastixProgram", "elastix");
        s_log.clear();
        // The handler captures nothing and writes to the log at file scope. The lock keeps
        // messages from different threads from mixing within the string.
        LoggingFunc = [](const char* format, va_list arguments) {
            static std::mutex mutex;
            const std::scoped_lock lock(mutex);
            s_log += ZR::FormatV(format, arguments);
        };
    }
    ~Registration() override { LoggingFunc = nullptr; }

    /// What the fixture program prints.
    std::string Fixture(const std::string& arguments)
    {
        std::string output;
        FILE* pipe = popen((FIXTURES_COMMAND " " + arguments).c_str(), "r");
        char buffer[256];
        // The pipe is read to its end before it is closed, so the program can print more than the
        // pipe holds without being cut off.
        while (pipe && fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        EXPECT_TRUE(pipe && pclose(pipe) == 0) << arguments;
        return output;
    }

    /// A series of slices written by the fixture program.
    std::vector<std::string> Volume(const std::string& name, const std::string& type)
    {
        Fixture("volume " + (m_folder / name).string() + " " + type);
        return Slices(m_folder / name);
    }

    static std::vector<std::string> Slices(const fs::path& folder)
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().string());
        // A directory is listed in no particular order, but the slices of a series have to follow
        // one another by name.
        std::ranges::sort(files);
        return files;
    }

    /// A stand-in for the registration program: after a moment, the moving image is the result. `end` is its last
    /// line, which may fail instead.
    void UseStandIn(const std::string& end = "cp \"$moving\" \"$out/result.2.mha\"")
    {
        const fs::path program = m_folder / "stand-in";
        // The script walks its arguments one at a time and keeps the values after -m and -out. The
        // pause of 0.2 s spans many of Follow's 5 ms polls, so intermediate progress can be seen.
        // As `end` is the last command, its exit status becomes that of the script.
        ZR::ReplaceFile(program, "#!/bin/sh\n"
                                 "while [ $# -gt 0 ]; do case $1 in -m) moving=$2;; -out) out=$2;; esac; shift; done\n"
                                 "sleep 0.2\n" +
                                     end + "\n");
        fs::permissions(program, fs::owner_all);
        ConfigManager::SetStringVariable("elastixProgram", program.string());
    }

    /// The distinct values of the progress until it reaches 1.
    static std::vector<float> Follow(ElastixRegistration& registration)
    {
        std::vector<float> seen;
        for (const auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < std::chrono::minutes(10);)
        {
            const float progress = registration.GetProgress();
            // The first value is recorded whatever it is. Later ones within 1e-6 of the last are
            // dropped, so a sum that lands a rounding error short of 1 stays in the list when the
            // exact 1 follows; hence the tolerance where whole lists are compared.
            if (seen.empty() || std::abs(seen.back() - progress) > 1e-6f)
                seen.push_back(progress);
            if (progress == 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    std::string Target(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder = fs::path(std::getenv("HOME")) / fs::unique_path();
};

MATCHER_P(Near, expected, "") { return std::abs(arg - expected) < 1e-5f; }
} // namespace

TEST_F(Registration, AlignsATurnedAndShiftedBrain)
{
    const float before = std::stof(Fixture("brain " + m_folder.string()));
    EXPECT_GT(before, 0.75f);
    ElastixRegistration registration;
    ASSERT_TRUE(registration.AddImageSeries(Slices(m_folder / "fixed")));
    ASSERT_TRUE(registration.AddImageSeries(Slices(m_folder / "moving")));
    ASSERT_TRUE(registration.WriteRegisteredFiles({Target("fixed.nii"), Target("moving.nii")}));
    EXPECT_THAT(Follow(registration), ElementsAre(0, Near(0.1f), Near(1.0f)));
    const float after = std::stof(Fixture("check " + Target("fixed.nii") + " " + Target("moving.nii")));
    EXPECT_GT(after, 0.98f) << s_log.substr(0, 2000);
}

TEST_F(Registration, WritesEveryKindOfVolumeFrom0To65535)
{
    UseStandIn();
    ElastixRegistration registration;
    for (const char* type : {"int16", "uint8", "uint16", "int32"})
        ASSERT_TRUE(registration.AddImageSeries(Volume(type, type))) << type;
    const std::vector<std::string> targets = {Target("a.nii"), Target("b.nii"), Target("c.nii"), Target("d.nii")};
    ASSERT_TRUE(registration.WriteRegisteredFiles(targets));
    // The first volume accounts for 0.1 and the others share the remaining 0.9. With three moving
    // volumes that is 0.3 apiece, giving 0.4, 0.7 and 1; with the single one of the test above it
    // is one step from 0.1 to 1.
    EXPECT_THAT(Follow(registration), ElementsAre(0, Near(0.1f), Near(0.4f), Near(0.7f), Near(1.0f)));
    EXPECT_EQ(registration.GetProgress(), 1);
    // Each is the same ramp over its type's whole range, and the stand-in moves nothing.
    EXPECT_GT(std::stof(Fixture("check " + targets[0] + " " + targets[1])), 0.9999f);
    EXPECT_GT(std::stof(Fixture("check " + targets[2] + " " + targets[3])), 0.9999f);

    // The held volumes are left as they were, so a second run writes the same files.
    const std::optional<std::string> first = ZR::ReadWholeFile(targets[0]);
    ASSERT_TRUE(registration.WriteRegisteredFiles(targets));
    Follow(registration);
    EXPECT_EQ(ZR::ReadWholeFile(targets[0]), first);
}

TEST_F(Registration, RefusesAFifthVolumeAndAMismatchedListOfTargets)
{
    ElastixRegistration registration;
    const std::vector<std::string> slices = Volume("v", "uint8");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(registration.AddImageSeries(slices));
    EXPECT_FALSE(registration.AddImageSeries(slices));
    EXPECT_THAT(s_log, HasSubstr("Cannot register more than four images."));
    // Four volumes are held, since the same slices may be added repeatedly, and three targets do
    // not match them. Progress still at 0 shows that no run was started.
    EXPECT_FALSE(registration.WriteRegisteredFiles({Target("a.nii"), Target("b.nii"), Target("c.nii")}));
    EXPECT_EQ(registration.GetProgress(), 0);

    ElastixRegistration unread;
    EXPECT_ANY_THROW(unread.AddImageSeries({Target("missing.tif")}));
    EXPECT_FALSE(unread.WriteRegisteredFiles({Target("a.nii")}));
}

TEST_F(Registration, AFailedRunEndsAt1WithNothingAtItsTarget)
{
    const std::vector<std::string> slices = Volume("v", "uint8");
    // Three ways to fail: a program that cannot be found, one killed by a signal ($$ is the
    // script's own process number), and one that returns a non-zero status.
    const std::function<void()> failures[] = {
        [] { ConfigManager::SetStringVariable("elastixProgram", "no-such-registration-program"); },
        [this] { UseStandIn("kill -9 $$"); }, [this] { UseStandIn("exit 3"); }};
    for (const auto& fail : failures)
    {
        fail();
        // Emptied for each failure, so that the message found below belongs to this run and not to
        // the one before.
        s_log.clear();
        ElastixRegistration registration;
        registration.AddImageSeries(slices);
        registration.AddImageSeries(slices);
        ASSERT_TRUE(registration.WriteRegisteredFiles({Target("fixed.nii"), Target("moving.nii")}));
        // Progress has to reach 1 on failure too, or whoever waits for it would wait on. The first
        // volume is the fixed one and needs no registration, so its file is expected even then.
        EXPECT_EQ(Follow(registration).back(), 1);
        EXPECT_TRUE(fs::exists(Target("fixed.nii")));
        EXPECT_FALSE(fs::exists(Target("moving.nii")));
        EXPECT_THAT(s_log, HasSubstr("E: Registration failed"));
    }

    // Now the program succeeds and the target's folder is absent, so it is the writing of the
    // result that fails. That too must end at 1.
    UseStandIn();
    ElastixRegistration registration;
    registration.AddImageSeries(slices);
    registration.AddImageSeries(slices);
    ASSERT_TRUE(registration.WriteRegisteredFiles({Target("fixed.nii"), Target("missing/moving.nii")}));
    EXPECT_EQ(Follow(registration).back(), 1);
    EXPECT_FALSE(fs::exists(Target("missing/moving.nii")));
}
