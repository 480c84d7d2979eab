/*
 * Drives the command listener of a running application from the sender's side and checks replies,
 * side effects and survival of bad input. The fixture's channel sends a four-byte command id
 * followed by text, then steps frames on the test's own thread until the end marker arrives,
 * because commands wait for a frame before they finish. Most cases compare the whole list of
 * replies and then look into the core, the file system or a fake back-end for what the command
 * changed. The last three cases work without the fixture, on a bare command and on bare channels.
 */
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "geometryrenderer/geometryrenderer.h"
#include "hud/hud.h"
#include "ipc/channel/channel.h"
#include "ipc/ipccommand.h"
#include "ipc/nnglistener.h"
#include "online/userauthenticator.h"
#include "presentations/presentationmanager.h"
#include "projectfileio/project.h"
#include "stage/confettimanager.h"
#include "support/application/volumetest.h"
#include "support/data/fakebackend.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>
#include <json/json.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <fstream>
#include <random>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing::ElementsAre;
using testing::HasSubstr;

// Plays the sender. The listener it talks to belongs to the core that the base class provides, so
// both ends live in one process and a reply can only come while this thread keeps stepping frames.
class Listener : public VolumeTest
{
protected:
    // Dialling happens once per test, after the base class is constructed; the tests then share
    // this one connection for each message they send.
    Listener() { EXPECT_TRUE(m_channel.Dial()); }

    /// Sends the id and the bytes as they are, and steps frames until the end marker; returns the replies.
    std::vector<std::string> SendRaw(const std::string& message)
    {
        EXPECT_TRUE(m_channel.Send(message));
        std::vector<std::string> replies;
        // The deadline turns a listener that never finishes its answer into a failure after a
        // minute instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A frame has to run before each look for a reply: commands do work on the frame
            // thread, which is this one, so waiting without stepping would stall them.
            Step();
            const std::optional<std::string> reply = m_channel.Receive();
            if (!reply)
                continue;
            // The marker is compared before the zero check below, so it is neither checked for its
            // ending nor returned as a reply.
            if (*reply == IPC::k_endMarker)
                return replies;
            // A zero inside the text would make find() stop early and miss the last index. For
            // "ab\0" the size is 3 and the zero is at 2, so the check holds and "ab" is stored.
            EXPECT_EQ(reply->find('\0'), reply->size() - 1) << "one zero, at the end: " << *reply;
            replies.push_back(reply->substr(0, reply->find('\0')));
        }
        ADD_FAILURE() << "no end marker";
        return replies;
    }

    /// As a sender does: the text ends in a zero.
    std::vector<std::string> Send(IPCCommandId id, const std::string& text = "")
    {
        // The id travels as four bytes in the machine's own order. On a little-endian machine id 4
        // with the text "a" becomes 04 00 00 00 61 00, six bytes.
        const auto number = static_cast<uint32_t>(id);
        return SendRaw(std::string(reinterpret_cast<const char*>(&number), sizeof number) + text + '\0');
    }

    /// A series of three 16-bit planes, whose first file it returns.
    fs::path WriteSeries(const std::string& stem = "plane")
    {
        // Plane z is filled with 1000 * (z + 1), that is 1000, 2000 and 3000, and named
        // plane_000.tif to plane_002.tif. The fixed "_00" prefix gives three digits only while z
        // stays below 10.
        for (int z = 0; z < 3; ++z)
        {
            Raster plane = Raster::ConstructEmpty(Raster::R16, {24, 16, 1});
            std::fill_n(reinterpret_cast<uint16_t*>(plane.GetData()), 24 * 16, uint16_t(1000 * (z + 1)));
            WriteTiffFile(plane, 1, (m_home / (stem + "_00" + std::to_string(z) + ".tif")).string(), false);
        }
        return m_home / (stem + "_000.tif");
    }

    // Joins fields with tabs, keeping empty ones: {"a", "", "b"} becomes "a\t\tb". At least one
    // field is needed, since the tab after the last one is removed without checking for an empty
    // text.
    static std::string Fields(std::initializer_list<std::string> fields)
    {
        std::string text;
        for (const std::string& field : fields)
            text += field + "\t";
        text.pop_back();
        return text;
    }

    // An absolute path, taken when the fixture is built, so the file names sent to the listener do
    // not depend on a later change of the working directory.
    const fs::path m_home = fs::current_path();
    IPC::Channel m_channel;
};

// An empty ElementsAre() means that the end marker came with no reply before it, so a sender is
// released even when nothing could be run.
TEST_F(Listener, AnswersWhatItCannotServeWithTheEndMarkerAlone)
{
    EXPECT_TRUE(GetCore().GetNNGListener()->IsListening());
    // In order: no bytes at all, two bytes where an id needs four, id 99, id 5 with a single blank
    // as text, and an id with all bits set. The explicit lengths are needed because a string built
    // from a bare literal would end at its first zero.
    for (const std::string& message : {std::string(), std::string("\1\0", 2), std::string("\x63\0\0\0", 4),
                                       std::string("\5\0\0\0 \0", 6), std::string("\xff\xff\xff\xff", 4)})
        EXPECT_THAT(SendRaw(message), ElementsAre()) << testing::PrintToString(message);

    // An empty payload is an empty text.
    EXPECT_THAT(SendRaw(std::string("\4\0\0\0", 4)), ElementsAre("Refreshed project and presentation list."));
}

TEST_F(Listener, EscapesZeroBytesThatRepliesEcho)
{
    // Six bytes with a real zero in third place. The replies must show it as a backslash and a 0,
    // or SendRaw would find a zero before the end of the reply.
    const std::string name("Al\0pha", 6);
    EXPECT_THAT(Send(IPCCommandId::OpenProject, name), ElementsAre("No project named Al\\0pha was found."));
    EXPECT_THAT(Send(IPCCommandId::PlayPresentation, name), ElementsAre("No presentation named Al\\0pha was found."));
    EXPECT_THAT(Send(IPCCommandId::JoinServer, name),
                ElementsAre("Could not find a server with access code: Al\\0pha"));
}

TEST_F(Listener, CreatesAProjectFromATiffSeries)
{
    const fs::path reference = WriteSeries();
    const std::vector<std::string> replies =
        Send(IPCCommandId::CreateProject, Fields({reference.string(), m_home.string(), "made", "8", "0.5,0.5,2"}));
    // Two opening replies and three closing ones are indexed below; with fewer than five those
    // ranges would overlap or run outside the vector.
    ASSERT_GE(replies.size(), 5u);
    EXPECT_EQ(replies.front(), "Found 3 file(s) from which to create the project.");
    EXPECT_EQ(replies[1], "Marked for downsampling to 8-bit.");
    EXPECT_THAT(std::vector(replies.end() - 3, replies.end()),
                ElementsAre("Finished creating project.", "Added project \"made\" to library.",
                            "Voxel size set to (0.5, 0.5, 2)."));
    // What lies between the two opening and three closing replies is progress. Their number is
    // left open, and with exactly five replies the loop does not run.
    for (auto progress = replies.begin() + 2; progress != replies.end() - 3; ++progress)
        EXPECT_THAT(*progress, testing::MatchesRegex("Creating project: [0-9]+% complete\\.\\.\\."));

    const VolumeLibrary::LibraryEntry entry = GetCore().GetVolumeLibrary()->GetEntry("made");
    EXPECT_EQ(entry.path, (m_home / "made" / "made.qzg").string());
    EXPECT_EQ(entry.dataType, "16-Bit");
    // The size is read back from the project on disk, so this fails if it was announced but not
    // saved.
    EXPECT_EQ(ProjectIO::OpenProject(entry.path).GetVoxelSize(), glm::vec3(0.5f, 0.5f, 2));

    // Making it again replaces the project.
    EXPECT_THAT(Send(IPCCommandId::CreateProject, Fields({reference.string(), m_home.string(), "made", "", "1,2"})),
                testing::Contains("Voxel size was not applied; not enough comma-separated dimensions were found."));
    // "1,2" has one dimension too few, so the new project keeps a size of 1 on each axis. The
    // earlier 0.5, 0.5, 2 is gone, which also shows that the old project was replaced and not
    // reused.
    EXPECT_EQ(ProjectIO::OpenProject(entry.path).GetVoxelSize(), glm::vec3(1));

    // With two fields the second is the name looked up, so an existing project in the first does
    // not help. With a single field, that field is the name.
    EXPECT_THAT(Send(IPCCommandId::OpenProject, "made\tnowhere"), ElementsAre("No project named nowhere was found."));
    EXPECT_THAT(Send(IPCCommandId::OpenProject, "made"), ElementsAre("Opened project made."));
    EXPECT_EQ(GetCore().GetProject()->GetProjectName(), "made");

    // The open project is closed before it is replaced.
    EXPECT_THAT(Send(IPCCommandId::CreateProject, Fields({reference.string(), m_home.string(), "made"})),
                testing::Contains("Added project \"made\" to library."));
    // Creating does not open the result: the old project was closed and nothing took its place.
    EXPECT_EQ(GetCore().GetProject(), nullptr);
}

TEST_F(Listener, RefusesToCreateWithoutTouchingWhatIsThere)
{
    // The series is valid, so the refusals that use it come from the folder or the name, not from
    // the input files.
    const fs::path reference = WriteSeries();
    fs::create_directories(m_home / "keep" / "inner");
    std::ofstream(m_home / "keep" / "inner" / "file.txt") << "precious";
    Raster picture = Raster::ConstructEmpty(Raster::RGB8, {4, 4, 1});
    WritePngFile(picture, (m_home / "photo_000.png").string(), ZR::Location::WorkingDir, false);

    // Chosen so that a bad name would hit existing data: joined with "" the path is this folder
    // itself, and joined with ".." it is "keep", which holds it.
    const std::string folder = (m_home / "keep" / "inner").string();
    // Each text is paired with its refusal. The picture case also names the folder "keep", which
    // is no project, yet the format is what gets reported, so the format refusal takes precedence
    // over the folder one.
    const std::pair<std::string, std::string> cases[] = {
        {Fields({reference.string(), folder, ""}), "The project name \"\" cannot be the name of a folder."},
        {Fields({reference.string(), folder, ".."}), "The project name \"..\" cannot be the name of a folder."},
        {Fields({reference.string(), m_home.string(), "keep/inner"}),
         "The project name \"keep/inner\" cannot be the name of a folder."},
        {Fields({reference.string(), m_home.string(), "keep"}),
         "The folder \"" + (m_home / "keep").string() + "\" is not a project, so it is not replaced."},
        {Fields({(m_home / "missing.tif").string(), folder, "x"}),
         "The file at \"" + (m_home / "missing.tif").string() + "\" could not be found."},
        {Fields({(m_home / "photo_000.png").string(), m_home.string(), "keep"}),
         "The format of the specified files is not yet supported for project creation."},
        {Fields({reference.string(), folder}), "A reference file, an output folder and a project name are needed."},
    };
    // The refusal must be the only reply, so no count of found files and no progress may come
    // before it.
    for (const auto& [text, refusal] : cases)
        EXPECT_THAT(Send(IPCCommandId::CreateProject, text), ElementsAre(refusal)) << text;
    // Checked after all the cases, because any one of them could have removed the folder tree.
    EXPECT_TRUE(fs::exists(m_home / "keep" / "inner" / "file.txt"));
    EXPECT_FALSE(GetCore().GetVolumeLibrary()->HasEntry("x"));
}

TEST_F(Listener, ExportsAndImportsShaderSettings)
{
    const std::string file = (m_home / "look.bin").string();
    EXPECT_THAT(Send(IPCCommandId::ExportShaderSettings, file),
                ElementsAre("Cannot export shader settings because no project is open."));
    EXPECT_THAT(Send(IPCCommandId::ImportShaderSettings, file),
                ElementsAre("Cannot import shader settings because no project is open."));

    // The two commands above need to run before this line, while no project is open. The reference
    // is then used to compare the settings in memory with what the commands did.
    RenderSchemes& schemes = *Open().GetRenderSchemes();
    const std::string exported = ZR::Format("Exported shader settings to \"%s\".", file.c_str());
    EXPECT_THAT(Send(IPCCommandId::ExportShaderSettings, file), ElementsAre(exported));
    std::ifstream written(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), {});
    // The smallest file with this layout has four bytes of count, one brace and a newline, which
    // is six; real settings must be longer. The check also guards the reads that follow.
    ASSERT_GT(bytes.size(), 6u);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // The count covers the text and its final newline but not its own four bytes: a file of 104
    // bytes starts with 100.
    EXPECT_EQ(count, bytes.size() - 4);
    EXPECT_EQ(bytes[4], '{');
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(bytes.find("\n"), bytes.size() - 1) << "written compactly";

    // Another look, then the exported one again.
    const Json::Value before = schemes.Serialize();
    Json::Value other = before;
    const std::vector<std::string> renders = before["Renders"].getMemberNames();
    ASSERT_GE(renders.size(), 2u);
    // Picks a renderer that is surely not the active one: the first name, or the second if the
    // first is active. That is why two names are required; with the same name, an import that did
    // nothing would pass.
    other["ActiveRenderer"] = renders[0] == before["ActiveRenderer"].asString() ? renders[1] : renders[0];
    const std::string otherFile = (m_home / "other.bin").string();
    const std::string otherText = Json::writeString(Json::StreamWriterBuilder(), other);
    // Builds the same layout by hand, with text in the writer's default indented style and no
    // newline at the end, so the import must not rely on the compact form that the export writes.
    const auto otherCount = uint32_t(otherText.size());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the listener opens the file.
    std::ofstream(otherFile, std::ios::binary)
        << std::string(reinterpret_cast<const char*>(&otherCount), 4) << otherText;
    const auto import = [&](const std::string& path) {
        EXPECT_THAT(Send(IPCCommandId::ImportShaderSettings, path),
                    ElementsAre(ZR::Format("Loaded shader settings from \"%s\".", path.c_str())));
        return schemes.Serialize();
    };
    EXPECT_EQ(import(otherFile)["ActiveRenderer"], other["ActiveRenderer"]);
    EXPECT_EQ(import(file), before);

    const std::string damaged = (m_home / "damaged.bin").string();
    // Brackets nested 100000 deep, with a correct count in front, so only the depth and the outer
    // array can be grounds for refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto deepCount = uint32_t(deep.size());
    // In order: a count of 2147483647 before two bytes, a correct count before an array instead of
    // an object, a count of 64 before one byte, a correct count before an object that breaks off,
    // and the deep nesting.
    for (const std::string& content :
         {std::string("\xff\xff\xff\x7f{}", 6), std::string("\5\0\0\0[1,2]", 9), std::string("\x40\0\0\0{", 5),
          std::string("\3\0\0\0{\"a", 7), std::string(reinterpret_cast<const char*>(&deepCount), 4) + deep})
    {
        std::ofstream(damaged, std::ios::binary) << content;
        EXPECT_THAT(Send(IPCCommandId::ImportShaderSettings, damaged),
                    ElementsAre("The file at \"" + damaged + "\" holds no shader settings."));
    }
    // A refused import must leave the settings as they were, with no part of a damaged file
    // applied.
    EXPECT_EQ(schemes.Serialize(), before);
    // A file that cannot be opened gets another reply than one with bad content, and an export
    // into a missing folder fails instead of creating the folder.
    EXPECT_THAT(Send(IPCCommandId::ImportShaderSettings, (m_home / "none.bin").string()),
                ElementsAre("Could not open shader settings JSON file at \"" + (m_home / "none.bin").string() + "\"."));
    EXPECT_THAT(Send(IPCCommandId::ExportShaderSettings, (m_home / "no" / "such.bin").string()),
                ElementsAre("Could not open file \"" + (m_home / "no" / "such.bin").string() + "\" for writing."));
}

TEST_F(Listener, ExportsShaderSettingsOnlyToAFile)
{
    Open();
    const fs::path pipe = m_home / "look.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Nobody reads the pipe, so opening it would wait for ever. A reader that comes after a while, and drains it, lets
    // such a build fail below rather than hang.
    const std::jthread lateReader([&pipe](std::stop_token stop) {
        // Waits up to 100 times 100 ms, about ten seconds, but looks for a stop request at each
        // tick. The thread's destructor requests the stop and joins, so a passing test ends within
        // about one tick. It is declared after the path it refers to and is therefore destroyed
        // first.
        for (int tick = 0; tick < 100 && !stop.stop_requested(); ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stop.stop_requested())
            return;
        // Without O_NONBLOCK this open would itself wait for a writer, and the later reads could
        // block where no stop request is noticed.
        const int end = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        for (char buffer[4096]; !stop.stop_requested();)
            if (read(end, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(end);
    });

    EXPECT_THAT(Send(IPCCommandId::ExportShaderSettings, pipe.string()),
                ElementsAre("Could not open file \"" + pipe.string() + "\" for writing."));
    // The refusal must leave the pipe in place, not swap it for a regular file of that name.
    EXPECT_EQ(fs::status(pipe).type(), fs::fifo_file);
    // Opening and writing this device would succeed at once, so the refusal has to come from the
    // kind of file and not from a failed write.
    const std::string device = "/dev/null";
    EXPECT_THAT(Send(IPCCommandId::ExportShaderSettings, device),
                ElementsAre("Could not open file \"" + device + "\" for writing."));
}

TEST_F(Listener, ShowsMessagesAndLooksUpRooms)
{
    EXPECT_THAT(Send(IPCCommandId::DisplayMessage, "Hello\tthere"), ElementsAre("Message displayed."));
    EXPECT_THAT(GetCore().GetHUD()->GetShownText(), HasSubstr("Hello"));

    // No back-end is set, so no room is found.
    EXPECT_THAT(Send(IPCCommandId::JoinServer, "abc123"),
                ElementsAre("Could not find a server with access code: abc123"));
    // A single blank is no access code but the request to leave the server, so it is not looked up
    // as a room.
    EXPECT_THAT(Send(IPCCommandId::JoinServer, " "), ElementsAre("Disconnecting from multiplayer server."));
    // The reply and the end marker must still get out, since Send returns without a failure only
    // once the marker has arrived.
    EXPECT_THAT(Send(IPCCommandId::Shutdown), ElementsAre("Tevoran is shutting down."));
}

TEST_F(Listener, PlaysAndStopsLibraryPresentations)
{
    LearningModule quiz("Quiz");
    quiz.AddExercise(
        {1, ExerciseType::MultipleChoice,
         std::make_shared<MultipleChoiceExercise>(nullptr, "Which?", "", 1, std::vector<std::string>{"a", "b"}, "a")});
    // An empty result stops the test here, because the commands below would have no "Tour" to
    // find.
    ASSERT_FALSE(
        GetCore()
            .GetPresentationLibrary()
            ->CreatePresentationFile("Tour", "", "", 0, {}, {}, {PresentationFile::LEARNING_MODULE}, {}, {quiz})
            .empty());
    const PresentationManager& presentations = *GetCore().GetPresentationManager();

    EXPECT_THAT(Send(IPCCommandId::PlayPresentation, "Tour"), ElementsAre("Started playing presentation Tour"));
    EXPECT_EQ(presentations.GetState(), PresentationManager::Playing);
    // Playing while a presentation runs stops it first, even when it is the same one, hence two
    // replies in this order.
    EXPECT_THAT(Send(IPCCommandId::PlayPresentation, "Tour"),
                ElementsAre("The current presentation is stopped.", "Started playing presentation Tour"));
    EXPECT_THAT(Send(IPCCommandId::PlayPresentation, "X"), ElementsAre("No presentation named X was found."));
    // An unknown name is turned down before the running presentation is stopped; only the blank
    // below stops it without starting another.
    EXPECT_EQ(presentations.GetState(), PresentationManager::Playing);
    EXPECT_THAT(Send(IPCCommandId::PlayPresentation, " "), ElementsAre("The current presentation is stopped."));
    EXPECT_EQ(presentations.GetState(), PresentationManager::Stopped);
}

TEST_F(Listener, ShootsAsManyCelebrationsAsAsked)
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // Resets the renderer before the confetti manager adds its geometry, so a count does not
    // include vertices from an earlier frame or call. Passing 0 to Update lets no time go by, so
    // the pieces of earlier commands are still counted.
    const auto countPieces = [&] {
        renderer.Reset(false);
        GetCore().GetConfettiManager()->Update(0);
        return renderer.GetLists().vertices.size();
    };
    // Vertices per celebration, 960 in all. Counts add up over the test: 3 give 2880, one more
    // gives 3840.
    constexpr size_t k_celebration = 48 * 20;

    EXPECT_THAT(Send(IPCCommandId::ShootConfetti, "3"), ElementsAre("Shooting confetti."));
    EXPECT_EQ(countPieces(), 3 * k_celebration);
    // Leading zeros are allowed, so "001" is one celebration.
    EXPECT_THAT(Send(IPCCommandId::ShootConfetti, "001"), ElementsAre("Shooting confetti."));
    EXPECT_EQ(countPieces(), 4 * k_celebration);
    EXPECT_THAT(Send(IPCCommandId::ShootConfetti, "99999999999999999999999"), ElementsAre("Shooting confetti."));
    // The count is capped at 50 per command: 4 from before plus 50 make 54. The number sent has 23
    // digits and would not fit in 64 bits, so it must be limited and neither wrapped nor refused.
    EXPECT_EQ(countPieces(), 54 * k_celebration);

    // Only digits with a value above zero pass. A sign, a blank, a trailing letter, an empty text
    // or zeros alone are refused, and the count below shows that nothing was shot.
    for (const char* invalid : {"0", "000", "3x", "", "-1", " 2", "12a"})
        EXPECT_THAT(Send(IPCCommandId::ShootConfetti, invalid), ElementsAre("Invalid argument for shooting confetti."))
            << invalid;
    EXPECT_EQ(countPieces(), 54 * k_celebration);
}

TEST_F(Listener, LogsInWithATokenFromAnotherProgram)
{
    struct Counter : CSharpCallback
    {
        void PerformVoidCallback() override { ++calls; }
        int calls = 0;
    } loginStatus;
    // The authenticator keeps a pointer to this local object, so it is set back to null at the
    // end, before the object goes out of scope.
    GetCore().GetUserAuthenticator()->SetLoginStatusBarCallback(&loginStatus);

    FakeBackend backend;
    backend.PointAt("accountURL", "account");

    EXPECT_THAT(Send(IPCCommandId::Authenticate, "t1 u 7"), ElementsAre("Authentication has succeeded."));
    // The first two of the blank-separated fields end up in the request path; the third, 7, does
    // not.
    EXPECT_EQ(backend.Journal().at(0)["target"].asString(), "/account/loginWithToken/t1/u/");
    EXPECT_TRUE(GetCore().GetUserAuthenticator()->IsLoggedIn());
    // The status is 200 but the body carries an error, so success must be judged by the body too.
    backend.Plan("loginWithToken", 200, R"({"error": 3})");
    EXPECT_THAT(Send(IPCCommandId::Authenticate, "t1 u"), ElementsAre("Authentication has failed."));
    EXPECT_THAT(Send(IPCCommandId::Authenticate, "t1"), ElementsAre("Authentication has failed."));
    EXPECT_EQ(backend.Journal().size(), 2u) << "one field asks nothing";
    // Three attempts, one call: the two failed ones do not notify the status bar.
    EXPECT_EQ(loginStatus.calls, 1);
    GetCore().GetUserAuthenticator()->SetLoginStatusBarCallback(nullptr);
}

TEST_F(Listener, OutlivesDamagedMessages)
{
    // A fixed seed makes this generator yield the same messages on each run, so a failure can be
    // repeated.
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i)
    {
        std::string message(random() % 40, '\0');
        // About a third of the bytes are tabs, so that many messages split into several fields,
        // some of them empty.
        for (char& byte : message)
            byte = char(random() % 3 == 0 ? '\t' : random());
        // Messages of four bytes or more get an id from 0 to 11, because a random one would nearly
        // always be unknown and its text never parsed. Shorter ones stay random and test the
        // incomplete id.
        if (message.size() >= 4)
            message[0] = char(random() % 12), message[1] = message[2] = message[3] = 0;
        // Shutdown is left out because the loop needs the application to go on answering. Reading
        // index 0 of an empty string is allowed and yields a zero.
        if (message[0] == char(IPCCommandId::Shutdown))
            continue;
        SendRaw(message);
    }
    EXPECT_THAT(Send(IPCCommandId::RefreshLists), ElementsAre("Refreshed project and presentation list."));
}

TEST_F(Listener, ShutsDownWhileACommandWaitsForAFrame)
{
    // Sent on the channel directly and not through SendRaw, because SendRaw would step frames and
    // let the command finish.
    EXPECT_TRUE(m_channel.Send(std::string("\4\0\0\0", 4)));
    // Gives the listener time to take up the command, so that the restart meets one that is
    // waiting and not one still on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    Restart();
    // A shutdown that waited for the command would hang, as no frame comes to complete it. The new
    // core must also be able to listen again at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(GetCore().GetNNGListener()->IsListening());
}

TEST_F(Listener, ServesOneInstanceOnly)
{
    // Made while the core's own listener is active, so it must fail to listen, and its presence
    // must not divert commands from the first.
    NNGListener second(&GetCore());
    EXPECT_FALSE(second.IsListening());
    EXPECT_THAT(Send(IPCCommandId::RefreshLists), ElementsAre("Refreshed project and presentation list."));
}

TEST_F(Listener, AnswersACommandTooLongToRun)
{
    const std::string refusal = "The command was not run: it is longer than 1 MiB.";
    const std::string refresh("\4\0\0\0", 4);
    // The limit counts the id as well: this message is four bytes over it, while the next one,
    // with the text shortened by four, is exactly at the limit and runs.
    EXPECT_THAT(SendRaw(refresh + std::string(IPC::k_maxCommandBytes, 'x')), ElementsAre(refusal));
    EXPECT_THAT(SendRaw(refresh + std::string(IPC::k_maxCommandBytes - refresh.size(), 'x')),
                ElementsAre("Refreshed project and presentation list."));
}

// A command that does nothing but finish and record which thread destroyed it.
class Holding : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    ~Holding() override { s_destroyedOn = std::this_thread::get_id(); }
    void Execute(const char*, size_t) override { Finish(); }

    // Static, so it can be read after the object is gone; empty means that no command has been
    // destroyed yet.
    static inline std::optional<std::thread::id> s_destroyedOn;
};

/// What a command holds may own GL objects, which only the frame thread may release.
TEST(IPCCommand, IsDestroyedOnTheFrameThreadWhoeverLetsGoLast)
{
    // The command is moved into the closure, so the thread holds the only reference the test knows
    // of. The lambda must be mutable for reset() to let go of it there.
    std::thread listener([command = IPCCommand::Make<Holding>(nullptr)]() mutable {
        command->Execute(nullptr, 0);
        command.reset();
    });
    // Joining first makes the thread's writes visible here and ensures that the reference has been
    // dropped before the check.
    listener.join();
    EXPECT_FALSE(Holding::s_destroyedOn.has_value()) << "destroyed on the thread that let go of it";
    // Letting go only queues the destruction; it takes place when the frame thread, here the
    // test's thread, works through its tasks.
    TaskManager::GetInstance().ProcessMainThreadTasks();
    EXPECT_EQ(Holding::s_destroyedOn, std::this_thread::get_id());
}

/// A second instance that fails to listen leaves the first one reachable by senders that come later.
TEST(Channel, LeavesTheListenerOfAnotherInstanceAlone)
{
    IPC::Channel first;
    ASSERT_TRUE(first.Listen());
    // The temporary is destroyed at the end of this statement, so its clean-up has also run before
    // the sender dials. If that removed the first one's address, the dial or the message would
    // fail.
    EXPECT_FALSE(IPC::Channel().Listen());

    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    ASSERT_TRUE(sender.Send("ping"));
    std::optional<std::string> message;
    // Receive returns nothing while no message is there, so it is polled for at most a minute.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         !message && std::chrono::steady_clock::now() < deadline;)
        message = first.Receive();
    EXPECT_EQ(message, "ping");
}

/// A pair socket takes the next sender once the last one has gone; what was meant for the last one reaches nobody.
TEST(Channel, AnswersOnlyTheSenderThatAsked)
{
    // Repeats a condition until it holds or a minute has passed. The condition is called many
    // times, so its side effects, such as receiving or sending, are repeated too.
    const auto within = [](const auto& condition) {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             std::chrono::steady_clock::now() < deadline;)
            if (condition())
                return true;
        return false;
    };
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    auto first = std::make_unique<IPC::Channel>();
    ASSERT_TRUE(first->Dial() && first->Send("from the first"));
    // The message must be received before the first sender goes, since an answer is meant for
    // whoever sent the last message received.
    ASSERT_TRUE(within([&] { return listener.Receive() == "from the first"; }));
    first.reset();
    // Closing is noticed only after a while, so the departure is awaited; without that the answer
    // below might still be accepted for the first sender.
    ASSERT_TRUE(within([&] { return !listener.Receive() && listener.GetDepartureCount() > 0; }));

    IPC::Channel second;
    ASSERT_TRUE(second.Dial());
    // The second sender has dialled but none of its messages has been received, so the answer must
    // be refused and not handed to it.
    EXPECT_EQ(listener.Answer("for the first"), IPC::Channel::Delivery::SenderGone);
    // Turned away while the first was still connected, the second one's message may be lost, so it is sent again.
    ASSERT_TRUE(within([&] { return second.Send("from the second") && listener.Receive() == "from the second"; }));
    EXPECT_EQ(listener.Answer("for the second"), IPC::Channel::Delivery::Sent);
    std::optional<std::string> answer;
    // The assignment inside the condition keeps the reply once it arrives. It must be the second
    // text; had the refused answer been queued, it would come first.
    EXPECT_TRUE(within([&] { return (answer = second.Receive()).has_value(); }));
    EXPECT_EQ(answer, "for the second");
}
} // namespace
