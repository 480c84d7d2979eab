/*
 * Tests the stack of menu states: which state hears keys and events, when a popped one is
 * destroyed, and how an open project depends on its viewer. The help menu is followed through
 * every topic down to the recorded voice. The later tests join a session, with a peer in this
 * process or a presenter in a process of its own, and check how one user's menus are shown to
 * another. Popping, posted events and shared values take effect over frames, so tests step or wait
 * before they look.
 */
#include "menustates/menustatemachine.h"

#include "audio/voice.h"
#include "configsettings/configmanager.h"
#include "datalibraries/formats/preview.h"
#include "menustates/helpmenustate.h"
#include "menustates/menumirror.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "narration/stream/narrationstream.h"
#include "platform/knownfolders.h"
#include "presentations/presentationmanager.h"
#include "statesync/istateprocessor.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/application/volumetest.h"
#include "support/base/logcapture.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrevents/keycodes.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using testing::ElementsAre;

namespace
{
/// Runs `arguments` with this environment, `home` for its HOME and `input` as its standard input; 0 if it cannot.
pid_t Spawn(std::vector<std::string> arguments, const fs::path& home, int input)
{
    // The new HOME replaces the inherited one, which is left out below: with two entries of that
    // name, a program would usually find only one of them.
    std::vector<std::string> environment = {"HOME=" + home.string()};
    for (char** variable = environ; *variable; ++variable)
    {
        if (!std::string_view(*variable).starts_with("HOME="))
            environment.emplace_back(*variable);
    }
    // posix_spawn wants arrays of writable text pointers that end in a null pointer. The pointers
    // lead into the strings passed in, which must stay unchanged until the call is over.
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard input stays open in the new program even if the original
    // descriptor is marked to close there.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    pid_t process = 0;
    // posix_spawn returns an error number and not -1, and may leave the process id undefined on
    // failure, so it is set back to 0. The program is given by its path and not searched for in
    // PATH.
    if (posix_spawn(&process, arguments[0].c_str(), &actions, nullptr, pointers(arguments).data(),
                    pointers(environment).data()) != 0)
        process = 0;
    posix_spawn_file_actions_destroy(&actions);
    return process;
}

/// Another user, in a process and a home of their own, who presents to the session on `port` and works their menus as
/// they are told. They leave when this goes.
class Presenter
{
public:
    explicit Presenter(int port)
    {
        // A home of its own, below the test's, keeps the presenter's files apart from those of
        // this process.
        const fs::path home = fs::path(std::getenv("HOME")) / "presenter";
        fs::create_directories(home);
        int input[2];
        // Both ends close when a program is started. If the presenter inherited the writing end,
        // it would hold its own input open and would not see it end.
        if (pipe2(input, O_CLOEXEC) != 0)
            return;
        const fs::path program = Platform::GetModuleFolder().parent_path() / "bin" / "menu_presenter";
        m_process = Spawn({program.string(), std::to_string(port)}, home, input[0]);
        // The presenter has its own copy of the reading end by now; this process only writes.
        close(input[0]);
        m_input = input[1];
    }

    ~Presenter()
    {
        // The end of its input is what tells the presenter to leave. It has to come before the
        // wait, which would otherwise run into its time limit.
        close(m_input);
        if (m_process)
        {
            EXPECT_EQ(WaitForExit(), 0) << "the presenter's exit status";
        }
    }

    /// "menu", "help" or "close".
    void Tell(const std::string& command)
    {
        ASSERT_TRUE(m_process) << "the presenter did not start";
        const std::string line = command + "\n";
        // The newline ends the command. A line this short goes into the pipe whole, so any other
        // count is a failure.
        ASSERT_EQ(write(m_input, line.data(), line.size()), ssize_t(line.size()));
    }

private:
    /// Its exit status, or -1 if it had to be stopped.
    int WaitForExit() const
    {
        // Asks every 10 milliseconds, for at most 30 seconds, so that a presenter that hangs fails
        // the test instead of blocking it. The steady clock is not affected by changes of the
        // system's time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(m_process, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(m_process, SIGKILL);
                // Waits once more after the kill, so that the ended process is cleared away.
                waitpid(m_process, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A process ended by a signal has no exit status of its own and counts as -1 too.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Stays 0 if the presenter did not start. Tell then fails, and the destructor has nothing to
    // wait for.
    pid_t m_process = 0;
    int m_input = -1;
};

// A state that writes down what reaches it: a key, its own leaving and its destruction. The log
// belongs to the test and has to outlive the state, whose destructor still writes to it.
class Spy : public MenuState
{
public:
    Spy(MenuStateMachine* machine, std::vector<std::string>& log) : MenuState(machine), m_log(log) {}
    ~Spy() override { m_log.push_back("destroyed"); }

    void Load() override
    {
        LoadLayout("HelpMenu.xml");
        BindKey(ZR::KEY_J, ZR::ACTION_RELEASED, [this] { m_log.push_back("key"); });
        RegisterEvent("leave", [this](const GUIAction&) {
            // The state takes itself off the stack and then still uses its own members. This works
            // only because the machine does not destroy a popped state at once but in a later
            // step.
            m_machine->PopState();
            m_log.push_back("left");
        });
    }

private:
    std::vector<std::string>& m_log;
};

class Menus : public VolumeTest
{
protected:
    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }

    void OpenThroughMenus(const TestVolume& volume = {})
    {
        ASSERT_TRUE(App().OpenProjectByPath(volume.Write().string()));
        // Opening may take several frames, so this waits until the viewer is the state on top.
        ASSERT_TRUE(StepUntil([&] { return Machine().IsAtProjectRoot(); }));
    }
};

using SessionMenus = WithPeer<Menus>;
} // namespace

TEST_F(Menus, OnlyTheTopStateHearsAndItMayPopItself)
{
    std::vector<std::string> log;
    // Sends one key and one event, the two ways in which input reaches a state. Only the state on
    // top may react.
    const auto poke = [&] {
        TapKey(ZR::KEY_J);
        GetCore().GetEventManager()->Post(MenuState::GUIAction{"leave"});
    };

    Machine().PushState<Spy>(log);
    Machine().OpenMenu(MenuId::Help);
    // The help menu lies on top of the spy, so neither the key nor the event may get through to
    // it.
    poke();
    EXPECT_THAT(log, ElementsAre());

    Machine().PopState();
    poke();
    // The spy has left the stack with the first poke but still exists. This second one must add
    // nothing to the log.
    poke();
    EXPECT_THAT(log, ElementsAre("key", "left"));
    Step();
    // Only the step destroys the popped state, after its handler has long returned.
    EXPECT_THAT(log, ElementsAre("key", "left", "destroyed"));
    EXPECT_TRUE(Machine().IsAtRoot());
}

TEST_F(Menus, InDemoModeOnlyTheKeyboardOpensThem)
{
    ConfigManager::SetBoolVariable("demoMode", true);
    Machine().OnMenuButton();
    EXPECT_TRUE(Machine().IsAtRoot());

    // The setting itself is never touched: a crash in between must not leave demo mode off.
    int changes = 0;
    // Counts every change of a setting, even one that is taken back at once. Comparing the value
    // before and after would miss that.
    ConfigManager::SetVariableChangedCallback([&changes] { ++changes; });
    PressMenuKey();
    // The callback refers to a local variable of this test, so it has to be removed before the
    // test ends.
    ConfigManager::SetVariableChangedCallback(nullptr);
    EXPECT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
    EXPECT_TRUE(ConfigManager::GetBoolVariable("demoMode"));
    EXPECT_EQ(changes, 0);
}

TEST_F(Menus, TheProjectLivesAsLongAsItsViewer)
{
    OpenThroughMenus();
    App().OpenHelpMenu();
    // Opening help a second time must not leave anything behind that CloseMenus would miss.
    App().OpenHelpMenu();
    App().CloseMenus();
    Step();
    EXPECT_TRUE(Machine().IsAtProjectRoot());
    EXPECT_TRUE(GetCore().GetProject());

    // Taking the viewer off the stack is what closes the project; the main menu follows in its
    // place.
    Machine().PopState();
    Step();
    EXPECT_FALSE(GetCore().GetProject());
    EXPECT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
}

TEST_F(Menus, APoppedViewerLeavesTheNextProjectOpen)
{
    OpenThroughMenus();
    Machine().PopState();
    // Opened without a step in between, while the popped viewer may still wait to be destroyed.
    // Its late end must not take the new project with it.
    OpenThroughMenus({.name = "next"});
    Step();
    EXPECT_EQ(Volume().GetProjectName(), "next");
}

TEST_F(Menus, KeysTurnTheVolumeAndStepItsFramesUnlessAMenuIsOpen)
{
    OpenThroughMenus({.frameCount = 3});
    const glm::mat4 before = Volume().GetTransformation()->GetRotation();
    App().OnKeyPressed({ZR::KEY_KEYPAD_7, 0, ZR::ACTION_PRESSED});
    // Five frames of 0.1 seconds with the key held make half a second of turning.
    Step(5, 0.1f);

    App().OpenHelpMenu();
    // The key comes up while help is open. The angle checked below shows that the turning neither
    // went on under the menu nor resumed after it.
    App().OnKeyPressed({ZR::KEY_KEYPAD_7, 0, ZR::ACTION_RELEASED});
    TapKey(ZR::KEY_PERIOD);
    PressMenuKey();
    // The turn since the start, free of the rotation the volume already had. Its first column
    // holds the cosine and sine of the angle about z, and 0.5 means one radian per second.
    const glm::mat4 turn = glm::inverse(before) * Volume().GetTransformation()->GetRotation();
    EXPECT_NEAR(std::atan2(turn[0].y, turn[0].x), 0.5f, 1e-4f);
    // The full stop was tapped while help was open and must not have stepped the frame. The same
    // tap counts once the menu is closed.
    EXPECT_EQ(Volume().GetCurrentFrameId(), 0);

    TapKey(ZR::KEY_PERIOD);
    EXPECT_TRUE(RunUntil([&] { return Volume().GetCurrentFrameId() == 1; }));
}

TEST_F(Menus, HelpOpensFromTheMainMenuAndReturnsToIt)
{
    SetWindowSize({1200, 800});
    PressMenuKey();
    ClickWidget("HelpButton");
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Help));
    // One entry for each topic, so this number changes with the list of topics.
    EXPECT_EQ(Widget("ScrollList").GetChildCount(), 12);
    Screenshot().Save("menu_help");

    ClickWidget("ExitButton");
    EXPECT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
}

namespace
{
/// The mean loudness above which a buffer of a tutorial's voice holds speech rather than a pause; espeak-ng's words
/// reach some 1,500.
constexpr int k_speakingLoudness = 200;

/// The narrator's samples, buffer by buffer, of a tutorial's recording.
std::vector<std::vector<int16_t>> VoiceBuffers(const ZR::FileHandle& recording)
{
    // Each voice record holds one entry: type, slot, capture time, byte count, then the samples.
    constexpr size_t k_entryHeader = 2 * sizeof(uint32_t) + sizeof(double) + sizeof(uint32_t);
    std::vector<std::vector<int16_t>> buffers;
    // A reader of its own: the player reads the recording from its position.
    Narration::RecordReader reader(ZR::FileHandle::ViewOf(recording.GetView()));
    // The time given lies far beyond any recording, so every record counts as due and the loop
    // runs to the end. A record too short for the header, or of another type, ends it early.
    while (const std::optional<Narration::Record> record = reader.TakeDue(1e9))
    {
        uint32_t type = 0;
        if (record->entries.size() < k_entryHeader)
            break;
        // Copied byte by byte, as the entries are raw bytes that need not be aligned for an
        // integer.
        std::memcpy(&type, record->entries.data(), sizeof(type));
        if (type != IStateProcessor::UserAudioBuffer)
            break;
        // What follows the 20 bytes of the header are samples of two bytes each: a record of 660
        // bytes holds 320 of them.
        std::vector<int16_t>& samples = buffers.emplace_back((record->entries.size() - k_entryHeader) / 2);
        std::memcpy(samples.data(), record->entries.data() + k_entryHeader, samples.size() * 2);
    }
    // The loop also ends at damaged data, which would otherwise look like a short recording.
    EXPECT_FALSE(reader.IsDamaged());
    return buffers;
}
} // namespace

TEST_F(Menus, HelpPlaysEachOfItsTopics)
{
    const std::span<const HelpTopic> topics = HelpMenuState::GetTopics();
    SetWindowSize({1200, 800});
    App().OpenHelpMenu();
    Step(6, 0.11f);
    GUIActor& list = Widget("ScrollList");
    ASSERT_EQ(list.GetChildCount(), int(topics.size()));
    for (int i = 0; i < int(topics.size()); ++i)
        EXPECT_EQ(list.GetChild(i)->GetName(), topics[i].title) << "in the menu's order";

    // The later topics lie below the list's end until the wheel brings them up.
    const auto turnWheelUntilShown = [&](const GUIActor& topic) {
        // Heights grow upwards, so the entry lies wholly within the list if its top is not above
        // the list's and its bottom not below.
        const auto isShown = [&] {
            const GUIRect shown = Widget("ScrollList").GetRect(), place = topic.GetRect();
            return place.top <= shown.top && place.bottom >= shown.bottom;
        };
        // The list turns only with the mouse over it.
        MoveMouse(WidgetPixel(Widget("ScrollList")));
        // A notch at a time, each left to come to rest on a whole entry.
        for (int notch = 0; notch < 12 && !isShown(); ++notch, Step(30))
            App().OnScrollEvent({-1});
        // Asked again at the end, since the loop may have stopped because its 12 notches were used
        // up.
        return isShown();
    };

    PresentationManager& presentations = *GetCore().GetPresentationManager();
    for (const auto& [title, file] : topics)
    {
        SCOPED_TRACE(title);
        // A presentation that starts closes the menus.
        App().OpenHelpMenu();
        Step(6, 0.11f);
        // The entry carries the presentation's path, which the menu's event hands on when it is
        // clicked.
        EXPECT_EQ(Widget(title).GetArgument(), std::string("training/") + file);
        ASSERT_TRUE(turnWheelUntilShown(Widget(title)));
        ClickWidget(title);
        ASSERT_EQ(presentations.GetState(), PresentationManager::Playing);
        EXPECT_EQ(GetCore().GetNarrationPlayer()->GetState(), NarrationPlayer::Playing);
        EXPECT_EQ(GetCore().GetNarrationPlayer()->GetPlayingNarrationName(), title);
        // Read before another frame passes, while the narration still stands at its start.
        EXPECT_EQ(GetCore().GetNarrationPlayer()->GetElapsedSeconds(), 0) << "from its beginning";

        // The narrator's voice over the narration's whole seconds, speaking for most of them, and a thumbnail.
        const PresentationFile tutorial = presentations.GetCurrentPresentation();
        ASSERT_EQ(tutorial.narrations.size(), 1u);
        const PresentationFile::Narration& narration = tutorial.narrations.front();
        const std::vector<std::vector<int16_t>> voice = VoiceBuffers(narration.narrationRecording);
        // Every buffer counts with its full length, so a last one that is partly filled makes this
        // a little too long. The upper limit below allows for that: a narration of 10 seconds may
        // have between 9 and 10.12 seconds of voice.
        const double seconds = double(voice.size() * Voice::k_bufferSamples) / Voice::k_sampleRate;
        EXPECT_GT(narration.narrationDurationSeconds, 2);
        EXPECT_GT(seconds, narration.narrationDurationSeconds - 1);
        EXPECT_LE(seconds, narration.narrationDurationSeconds + 0.12);
        // Counts only full buffers that are loud enough for speech. Pauses are allowed, as long as
        // more than seven in ten buffers hold words.
        const auto spoken = std::count_if(voice.begin(), voice.end(), [](const std::vector<int16_t>& samples) {
            return samples.size() == Voice::k_bufferSamples && Voice::Loudness(samples) > k_speakingLoudness;
        });
        EXPECT_GT(double(spoken), 0.7 * double(voice.size())) << spoken << " of " << voice.size() << " buffers";
        EXPECT_EQ(DecodePreview(narration.narrationThumbnail).GetSize(), glm::ivec3(160, 90, 1));

        // The scene fades into the tutorial, and then its voice begins.
        EXPECT_TRUE(StepUntil([&] { return GetCore().GetNarrationPlayer()->GetElapsedSeconds() > 0; }));
    }

    // Chosen while another plays, a topic whose presentation cannot be read still stops it, then plays nothing, and the
    // menu stays.
    std::filesystem::create_directories("resources/training");
    // A file with the right name whose content is no presentation. The folder is added to the
    // search path, so that it is found as a resource.
    std::ofstream("resources/training/Damaged.qzp") << "a presentation";
    ZR::FileSystem::AddResourcesSearchPath("resources");
    App().OpenHelpMenu();
    Step(6, 0.11f);
    ASSERT_EQ(presentations.GetState(), PresentationManager::Playing) << "the last topic";
    // Posted directly, because no entry of the menu leads to this file. Its name and argument have
    // the form that a click on a topic gives.
    GetCore().GetEventManager()->Post(MenuState::GUIAction{"help_menu_action", "training/Damaged.qzp"});
    Step();
    EXPECT_NE(presentations.GetState(), PresentationManager::Playing);
    EXPECT_NE(GetCore().GetNarrationPlayer()->GetState(), NarrationPlayer::Playing);
    EXPECT_TRUE(Machine().IsCurrentMenu(MenuId::Help));
}

TEST_F(Menus, HelpWhoseButtonTemplateHasNoLabelOpensWithoutTopics)
{
    // The menu's own layouts, beside a button template whose label has another name.
    const auto copy = [](const std::string& name, const std::string& replaced = "", const std::string& by = "") {
        std::string layout = ZR::ReadResource("Menus/" + name).value();
        // An empty text would be found at position 0, hence the separate check. A text that is not
        // found leaves the layout as it was.
        if (const size_t at = layout.find(replaced); !replaced.empty() && at != std::string::npos)
            layout.replace(at, replaced.size(), by);
        std::ofstream("resources/damaged/" + name) << layout;
    };
    std::filesystem::create_directories("resources/damaged");
    copy("HelpMenu.xml");
    // The folder is exchanged as a whole, so everything the help menu loads has to be there,
    // unchanged layouts included.
    copy("_ColorVariables.xml");
    copy("HelpMenuButtonTemplate.xml", "\"ButtonLabel\"", "\"Caption\"");
    ZR::FileSystem::AddResourcesSearchPath("resources");

    const LogCapture log;
    GUILoader::GetInstance().SetFolder("damaged/");
    App().OpenHelpMenu();
    Step();
    // The loader is shared by the whole process. The folder is set back before the checks, so that
    // later tests load the proper layouts again.
    GUILoader::GetInstance().SetFolder("Menus/");
    EXPECT_TRUE(Machine().IsCurrentMenu(MenuId::Help));
    EXPECT_THAT(log.GetText(), testing::HasSubstr("E: The help menu's button template has no ButtonLabel"));
}

TEST_F(Menus, AnOpenMenuCoversTheVolumeAndKeepsTheMouseFromIt)
{
    OpenThroughMenus();
    HideSurroundings();
    RenderComplete();
    const glm::ivec2 middle = PixelOf({0, 0, 0}, Screenshot());
    // Makes sure that the volume is bright here at first; the dark pixel found below would prove
    // nothing otherwise.
    ASSERT_GT(Screenshot().At(middle.x, middle.y).r, 100);

    App().OpenHelpMenu();
    Step(6, 0.11f);
    EXPECT_LT(Screenshot().At(middle.x + 3, middle.y).r, 50);

    const glm::mat4 placement = Volume().GetTransformation()->GetTransform();
    DragWidget("Background", {0.3f, 0.5f}, {0.45f, 0.7f});
    // Compared exactly: the drag over the menu's background must not have moved the volume even
    // slightly.
    EXPECT_EQ(Volume().GetTransformation()->GetTransform(), placement);
}

TEST_F(SessionMenus, OthersSeeThatTheyAreOpenAndThePresentersIsMirrored)
{
    // The shared value holds the presenter's user id in its upper byte and the open menu in the
    // lower one. For user 1 it is 256 plus the menu's id, and 256 alone while no menu is open.
    const int presenting = Own().GetUserId() << 8;
    Own().UpdateNarrationMenuState(uint16_t(presenting));
    ASSERT_TRUE(Until([&] { return GetCore().GetWorldState()->Values().narrationMenuState == presenting; }));
    App().OpenHelpMenu();
    // One bit for each user, so exactly this user's bit may be set.
    EXPECT_TRUE(Until([&] { return m_peerWorld.Values().areMenusOpen == 1u << Own().GetUserId(); }));
    EXPECT_TRUE(Until([&] { return m_peerWorld.Values().narrationMenuState == presenting + int(MenuId::Help); }));
    // This user is the presenter and sees the real menu, so it must not appear to them a second
    // time as a mirror.
    EXPECT_FALSE(Machine().GetMirror().IsShown());

    // Names the peer as the presenter, with the main menu open, which makes this user a spectator.
    Own().UpdateNarrationMenuState(uint16_t(m_peer.GetUserId() << 8 | int(MenuId::Main)));
    ASSERT_TRUE(Until([&] { return Machine().GetMirror().IsShown(); }));
    EXPECT_EQ(Machine().GetMirror().GetState()->GetMenuId(), MenuId::Main);

    Own().Disconnect();
    Step();
    EXPECT_FALSE(Machine().GetMirror().IsShown());
}

TEST_F(SessionMenus, AnotherUsersRadialMenuStaysWhereItWasOpened)
{
    const VirtualDisplay& display = Machine().GetMirror().GetDisplay();
    // Sends the peer's hand and the state of its menu, then waits until both have arrived here.
    // Without that wait, the frames that follow might still use the old pose.
    const auto holdAt = [&](glm::vec3 position, bool isOpen) {
        const glm::mat4 pose = glm::translate(glm::mat4(1), position);
        m_peer.UpdateHandleTransforms(glm::mat4(1), pose);
        m_peer.UpdateAreRightRadialMenusOpen(isOpen);
        const StateSync::WorldValues& shared = GetCore().GetWorldState()->Values();
        const int slot = m_peer.GetUserId();
        ASSERT_TRUE(Until([&] {
            return glm::mat4(shared.rightHandleTransforms[slot]) == pose &&
                   bool(shared.areRightRadialMenusOpen >> slot & 1) == isOpen;
        }));
        RunFrames();
    };
    // The last column of the transform is its position.
    const auto radialAt = [&] { return glm::vec3(display.GetRadialTransform(true)[3]); };

    holdAt({0.2f, 0.3f, 1.2f}, true);
    EXPECT_EQ(radialAt(), glm::vec3(0.2f, 0.3f, 1.2f));
    holdAt({-0.2f, 0.3f, 1.4f}, true);
    // The hand has moved with the menu open, but the menu keeps the place where it was opened.
    EXPECT_EQ(radialAt(), glm::vec3(0.2f, 0.3f, 1.2f));

    // Closing has to arrive here on its own before the menu is opened again. Only the change from
    // closed to open takes over the new position.
    holdAt({-0.2f, 0.3f, 1.4f}, false);
    holdAt({-0.2f, 0.3f, 1.4f}, true);
    EXPECT_EQ(radialAt(), glm::vec3(-0.2f, 0.3f, 1.4f));
}

TEST_F(Menus, ASecondUserSeesThePresentersMenuAsThePresenterWorksIt)
{
    // Starts the session and passes on its port. The presenter's destructor closes its input and
    // expects a clean exit, so that is checked when the test ends.
    Presenter presenter(ServeSession(GetCore()));
    MultiplayerClient& own = *GetCore().GetMultiplayerClient();
    own.Init();
    own.Connect({.address = k_loopback}, "");
    ASSERT_TRUE(StepUntil([&] { return own.GetUserId() >= 0; }));
    const Picture alone = Screenshot();

    const MenuMirror& mirror = Machine().GetMirror();
    const auto shows = [&](MenuId id) { return mirror.IsShown() && mirror.GetState()->GetMenuId() == id; };
    presenter.Tell("menu");
    Picture mirrored;
    ASSERT_TRUE(RunUntil([&] {
        // The picture is taken inside the condition, so the one saved below is the very one that
        // met it.
        mirrored = Screenshot();
        // The mirror being set is not enough: it also has to cover more than a fifth of 600 by 400
        // pixels, which is 48,000.
        return shows(MenuId::Main) && mirrored.CountDifferent(alone) > 600 * 400 / 5;
    }));
    mirrored.Save("menu_mirrored_session");
    EXPECT_NE(GetCore().GetWorldState()->Values().GetPresenter(), uint32_t(own.GetUserId()));
    EXPECT_TRUE(Machine().IsAtRoot()) << "the own menus stay closed";

    presenter.Tell("help");
    EXPECT_TRUE(RunUntil([&] { return shows(MenuId::Help); }));
    presenter.Tell("close");
    EXPECT_TRUE(RunUntil([&] { return !mirror.IsShown(); }));
}

TEST_F(Menus, AMirroredMenuIsKeptTakesNoInputAndNeedsAPossibleUser)
{
    const MenuMirror& mirror = Machine().GetMirror();
    // No session has a user 200, so this value must not bring up a mirror, although the menu it
    // names exists.
    Machine().SetMirrorMenuState(200 << 8 | int(MenuId::Help));
    EXPECT_FALSE(mirror.IsShown());

    Machine().SetMirrorMenuState(3 << 8 | int(MenuId::Help));
    const MenuState* copy = mirror.GetState();
    Machine().SetMirrorMenuState(3 << 8 | int(MenuId::Help));
    // The same value again keeps the same copy. Building it anew each time would lose whatever
    // state it has.
    EXPECT_EQ(mirror.GetState(), copy);
    GetCore().GetEventManager()->Post(MenuState::GUIAction{"help_exit"});
    // The copy must not react to the event that closes a real help menu, nor may it count as a
    // menu on this user's own stack.
    EXPECT_TRUE(Machine().IsAtRoot());

    // The viewer is a state but not a menu that gets mirrored; naming it takes away the copy shown
    // before.
    Machine().SetMirrorMenuState(3 << 8 | int(MenuId::Viewer));
    EXPECT_FALSE(mirror.IsShown());
}
