/*
 * Drives the main menu by clicks, keys, drags and the wheel, and checks what it lists and what it
 * opens. Entries are put into the volume library first and the menu is opened after that, so that
 * its list is built from them. Many entries point to a junk file, which is enough to be listed but
 * cannot be opened. A helper process stands in for another running application that holds a
 * project's lock. The last two tests cover the pair of picked projects and the placing of the
 * tiles without a window.
 */
#include "configsettings/configmanager.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/storage/picturetext.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "hud/hud.h"
#include "menustates/mainmenu/mainmenulist.h"
#include "menustates/menustatemachine.h"
#include "presentations/presentationmanager.h"
#include "support/application/volumetest.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <gmock/gmock.h>

#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
/// Holds the lock of a project's database from a process of its own, as another Tevoran that has it open does.
class OpenElsewhere
{
public:
    // The constructor's body runs in both processes after the fork; m_child is 0 in the new one. A
    // process of its own is needed because fcntl locks belong to a process, and one process does
    // not conflict with its own locks.
    explicit OpenElsewhere(const fs::path& project) : m_lockFile(MakeLockFile(project)), m_child(fork())
    {
        if (m_child == 0)
        {
            const int file = open(m_lockFile.c_str(), O_RDWR);
            // With start and length left at 0, the lock covers the whole file.
            flock lock{.l_type = F_WRLCK, .l_whence = SEEK_SET};
            if (file >= 0 && fcntl(file, F_SETLK, &lock) == 0)
                pause();
            // Reached in the child if the lock cannot be had. _exit skips the exit handlers and
            // buffered output copied from the test process, which would otherwise run twice.
            _exit(1);
        }
        // Waits until the lock can be seen, for about five seconds at most, and gives up early if
        // the child has ended. The constructor does not report a failure, so a test has to ask
        // IsLocked itself.
        for (int tries = 0; !IsLocked() && waitpid(m_child, nullptr, WNOHANG) == 0 && tries < 5000; ++tries)
            usleep(1000);
    }
    ~OpenElsewhere()
    {
        // The system drops the lock when the process dies. Waiting for it makes sure that this has
        // happened and leaves no zombie behind.
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
    // A copy would kill and wait for the same process a second time.
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;

    bool IsLocked() const
    {
        const int file = open(m_lockFile.c_str(), O_RDONLY);
        // F_GETLK sets no lock. It asks whether this one could be set, and changes l_type to
        // F_UNLCK if nothing stands in the way.
        flock lock{.l_type = F_WRLCK, .l_whence = SEEK_SET};
        const bool isLocked = file >= 0 && fcntl(file, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        // Closing any descriptor of a file drops all fcntl locks that this process has on it. So
        // this must not be called while the test itself has the project open.
        close(file);
        return isLocked;
    }

private:
    /// The database's working copy is there only while the project is open.
    static fs::path MakeLockFile(const fs::path& project)
    {
        // For ".../locked.qzg" this is ".../locked_meta/LOCK". The stream is there only to create
        // the file, which it leaves empty.
        const fs::path folder = project.parent_path() / (project.stem().string() + "_meta");
        fs::create_directories(folder);
        std::ofstream((folder / "LOCK").string());
        return folder / "LOCK";
    }

    // Has to stay above m_child: members are initialised in this order, and the forked child
    // already needs the path.
    fs::path m_lockFile;
    pid_t m_child;
};

class MainMenu : public VolumeTest
{
protected:
    MainMenu() { SetWindowSize({1200, 800}); }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }
    VolumeLibrary& Library() { return *GetCore().GetVolumeLibrary(); }

    /// Without a path, its file is no project.
    VolumeLibrary::LibraryEntry Add(const std::string& name, fs::path path = {}, const std::string& folder = "")
    {
        // The junk file does exist, so its entry is listed; only opening it fails. All entries
        // added without a path share this one file.
        if (path.empty())
        {
            path = fs::path(std::getenv("HOME")) / "junk.qzg";
            std::ofstream(path.string()) << "junk";
        }
        VolumeLibrary::LibraryEntry entry;
        entry.name = name;
        entry.path = path.string();
        entry.displayPath = folder;
        Library().PutEntry(entry);
        // Returned so that a test can add to the entry, such as a thumbnail, and put it into the
        // library again.
        return entry;
    }

    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        // A tile carries the project's name on its first child, not on itself.
        Widget("ScrollList").ForEachChild([&](GUIActor* tile) { names.push_back(tile->GetChild(0)->GetName()); });
        return names;
    }
};
} // namespace

TEST_F(MainMenu, AClickOpensAProject)
{
    Add("ball", TestVolume().Write());
    PressMenuKey();
    ClickWidget("ball");

    ASSERT_TRUE(Machine().IsAtProjectRoot());
    EXPECT_EQ(Volume().GetProjectName(), "ball");
    EXPECT_EQ(Volume().GetCurrentFrameId(), 0);

    App().CloseOpenedProject();
    EXPECT_TRUE(Machine().IsAtRoot());
}

TEST_F(MainMenu, WorksWithTheRealKeyboardAndMouse)
{
    // The assertion leaves only the lambda, so a failed command is reported and the test goes on
    // to its next step.
    const auto xdotool = [&](const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0);
        for (int frame = 0; frame < 3; ++frame)
            m_driver->Update();
    };
    Add("ball", TestVolume().Write());
    m_driver->BringForeground();
    m_driver->Update();
    const std::string window = std::to_string(reinterpret_cast<uintptr_t>(m_driver->GetHWND()));
    xdotool("windowfocus --sync " + window);

    xdotool("key Control_L");
    // WidgetPixel needs the real size of the window, which the window system may have chosen
    // differently from the one asked for.
    m_windowSize = GetCore().GetVirtualDisplay()->GetFrameBuffer(DisplayView::Main)->GetSize();
    const glm::ivec2 tile = WidgetPixel(Widget("ball"));
    xdotool("mousemove --window " + window + " " + std::to_string(tile.x) + " " + std::to_string(tile.y));
    xdotool("click 1");
    EXPECT_TRUE(Machine().IsAtProjectRoot());
}

TEST_F(MainMenu, StaysAndSaysSoIfTheProjectDoesNotOpen)
{
    Add("broken");
    PressMenuKey();
    ClickWidget("broken");

    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
    EXPECT_THAT(Widget<Label>("Status").text, HasSubstr("broken"));
    EXPECT_FALSE(GetCore().GetProject());
}

TEST_F(MainMenu, AProjectOpenElsewhereOrCutShortSaysWhyInPlainWords)
{
    // The messages quote the file's path, so any symbolic links in it are resolved beforehand to
    // make the texts comparable.
    const fs::path locked = fs::canonical(TestVolume{.name = "locked"}.Write());
    const fs::path cut = fs::canonical(TestVolume{.name = "cut"}.Write());
    fs::resize_file(cut, fs::file_size(cut) / 2);
    // Has to live through the loop below, since its destructor gives the lock back.
    const OpenElsewhere otherTevoran(locked);
    ASSERT_TRUE(otherTevoran.IsLocked());
    const NoAssertions noAssertions;
    const LogCapture log;
    Add("locked", locked);
    Add("cut", cut);
    PressMenuKey();
    // The reason for the shortened file is left open: an empty text matches whatever follows the
    // prefix. For the locked one, the same reason has to appear in the status line, in the log and
    // in the notice.
    for (const auto& [name, file, reason] :
         {std::tuple{"locked", locked, "it is open in another Tevoran"}, std::tuple{"cut", cut, ""}})
    {
        ClickWidget(name);
        ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Main)) << name;
        EXPECT_THAT(Widget<Label>("Status").text,
                    testing::StartsWith("Could not open " + std::string(name) + ": " + reason));
        EXPECT_THAT(log.GetText(), HasSubstr("E: " + file.string() + " cannot be opened: " + reason)) << name;
        EXPECT_THAT(GetCore().GetHUD()->GetShownText(),
                    testing::StartsWith(file.filename().string() + " cannot be opened:\n" + reason))
            << name;
        EXPECT_FALSE(GetCore().GetProject()) << name;
        Screenshot().Save(std::string("main_menu_open_failure_") + name);
    }
}

TEST_F(MainMenu, ListsFoldersFirstAndOnlyProjectsThatExist)
{
    Library().AddFolder("Zebrafish");
    Add("cortex");
    Add("Button");
    // Its file does not exist, so it must be missing from the list below.
    Add("Gone", "/nowhere/gone.qzg");
    Add("Larva", {}, "Zebrafish");
    PressMenuKey();
    EXPECT_THAT(Listed(), ElementsAre("Zebrafish", "Button", "cortex"));

    ClickWidget("SortNameCheckBox");
    // The order of the projects turns round, while the folder keeps its place in front of them.
    EXPECT_THAT(Listed(), ElementsAre("Zebrafish", "cortex", "Button"));
    ClickWidget("Zebrafish");
    EXPECT_THAT(Listed(), ElementsAre("Larva"));
    ClickWidget("BackButton");
    // Back at the top level there are the folder and two projects again; "Larva" counts only
    // inside its folder.
    EXPECT_EQ(Listed().size(), 3u);

    GetCore().GetPresentationLibrary()->CreatePresentationFile("Tour", "", "", 0, {}, {}, {}, {}, {});
    ClickWidget("ViewPresentationsSwitchCheckBox");
    EXPECT_THAT(Listed(), ElementsAre("Tour"));
    Screenshot().Save("menu_main_presentations");
}

TEST_F(MainMenu, APresentationTilePlaysItsPresentation)
{
    // A learning module with one exercise is the whole content of this presentation. It has no
    // narration, and its tile must be enabled all the same.
    LearningModule quiz("Quiz");
    quiz.AddExercise(
        {1, ExerciseType::MultipleChoice,
         std::make_shared<MultipleChoiceExercise>(nullptr, "Which?", "", 1, std::vector<std::string>{"a", "b"}, "a")});
    GetCore().GetPresentationLibrary()->CreatePresentationFile("Tour", "", "", 0, {}, {},
                                                               {PresentationFile::LEARNING_MODULE}, {}, {quiz});
    PressMenuKey();
    ClickWidget("ViewPresentationsSwitchCheckBox");
    ASSERT_TRUE(Widget("Tour").IsEnabled());
    ClickWidget("Tour");
    EXPECT_EQ(GetCore().GetPresentationManager()->GetState(), PresentationManager::Playing);
}

TEST_F(MainMenu, TheListScrollsByLetterDragAndWheelAndOpensNothing)
{
    for (const char* name : {"3T scan", "Aorta", "Bone marrow", "Cochlea", "Cortex layer 5", "Embryo day 9", "Heart",
                             "Kidney glomeruli, cleared, left lobe, second staining", "Liver", "Retina", "Spleen"})
        Add(name);
    PressMenuKey();
    ClickWidget("ButtonIconCheckBox");
    EXPECT_FALSE(ConfigManager::GetBoolVariable("useProjectGridView"));

    // No project starts with D, so the list goes on to the first one after it, "Embryo day 9", and
    // E becomes the highlighted letter.
    ClickWidget("D");
    EXPECT_NEAR(Widget("Embryo day 9").GetRect().top, Widget("ScrollList").GetRect().top, 0.005f);
    EXPECT_EQ(Widget("E").FindActor<Label>("ButtonLabel")->text, "<c#ffffffff>E</c>");
    Screenshot().Save("menu_main_list");

    DragWidget("ScrollList", {0.5f, 0.2f}, {0.5f, 0.6f});
    const auto top = [&] { return Widget("Embryo day 9").GetRect().top; };
    // Heights grow upwards here. Dragging down by 0.4 of the list's height has to carry the entry
    // well below the top edge.
    EXPECT_LT(top(), Widget("ScrollList").GetRect().top - 0.2f);
    // Letting go over a tile must not count as a click. Opening one of these junk projects would
    // have left a message here.
    EXPECT_EQ(Widget<Label>("Status").text, "");

    // The wheel turns the list only under the mouse.
    Step(120);
    // Read only after the list has had 120 frames to run out, so that leftover motion is not taken
    // for the wheel's work.
    const float resting = top();
    const auto turnWheelAt = [&](glm::vec2 place) {
        MoveMouse(WidgetPixel(Widget("ScrollList"), place));
        for (int notch = 0; notch < 3; ++notch, Step())
            App().OnScrollEvent({-1});
        Step(60);
    };
    // A place of -0.5 lies above the list by half its height, so turning the wheel there must have
    // no effect.
    turnWheelAt({0.5f, -0.5f});
    EXPECT_NEAR(top(), resting, 1e-4f);
    turnWheelAt({0.5f, 0.5f});
    EXPECT_GT(top(), resting + 0.2f);
}

TEST_F(MainMenu, ShowsThumbnailsUprightAndOpensTwoPickedProjects)
{
    // Rows 0 to 66 are blue and the others red. Rows count from the bottom, so red has to appear
    // in the upper half of the tile.
    Raster picture = Raster::ConstructEmpty(Raster::RGB8, {135, 135, 1});
    for (int y = 0; y < 135; ++y)
        std::fill_n(picture.Row<glm::u8vec3>(y), 135, y < 67 ? glm::u8vec3(0, 0, 200) : glm::u8vec3(200, 0, 0));
    VolumeLibrary::LibraryEntry before = Add("Before", TestVolume{.name = "before"}.Write());
    before.thumbnail = PictureToText(picture);
    before.isSigned = VolumeLibrary::LibraryEntry::SIGNED;
    Library().PutEntry(before);
    Add("Treated", TestVolume{.name = "treated"}.Write());
    Add("Kidney glomeruli, cleared, left lobe, second staining");
    Add("Retina");
    Library().AddFolder("Zebrafish");

    PressMenuKey();
    const glm::ivec2 upperHalf = WidgetPixel(Widget("Before"), {0.5f, 0.3f});
    // Waits over several frames, as the thumbnail need not be there in the first one.
    EXPECT_TRUE(StepUntil([&] {
        return bool(IsNear(Screenshot().At(upperHalf.x, upperHalf.y), {200, 0, 0, 255}, 4));
    }));

    ClickWidget("SelectMultipleCheckBox");
    ClickWidget("Before");
    // Confirming with a single pick opens nothing and leaves the menu as it is. The second pick
    // can then still be added.
    ClickWidget("ConfirmButton");
    ASSERT_TRUE(Machine().IsCurrentMenu(MenuId::Main));
    ClickWidget("Treated");
    MoveMouse(WidgetPixel(Widget("Kidney glomeruli, cleared, left lobe, second staining")));
    Screenshot().Save("menu_main_grid");

    ClickWidget("ConfirmButton");
    ASSERT_TRUE(GetCore().HasBoundProject());
    // The first pick becomes the current project and the second the attached one.
    EXPECT_EQ(GetCore().GetCurrentProject()->GetProjectName(), "Before");
    EXPECT_EQ(GetCore().GetAttachedProject()->GetProjectName(), "Treated");
}

TEST(ProjectPair, PicksAlternateAndTheOtherSlotsProjectExchangesThem)
{
    // Each step is the pick and then the expected first and second slot. Picking "a" again changes
    // nothing, "b" fills the second slot and "c" replaces "a" in the first. It is then the second
    // slot's turn, but "c" already stands in the first, so the two change places.
    const char* steps[][3] = {{"a", "a", ""}, {"a", "a", ""}, {"b", "a", "b"}, {"c", "c", "b"}, {"c", "b", "c"}};
    ProjectPair pair;
    for (const auto& [pick, first, second] : steps)
    {
        pair.Pick(pick);
        EXPECT_EQ(pair[ProjectPair::First], first);
        EXPECT_EQ(pair[ProjectPair::Second], second);
    }
}

TEST(TileArrangement, SpreadsTheGridOverTheDisplay)
{
    // At a width of 1440 there are five columns 238 apart, since 4 * 238 is 952. Tile 5 begins the
    // next row, 238 below 50. At a width of 100 one column remains, so tile 1 already begins a new
    // row.
    EXPECT_EQ(TileArrangement::Grid(1440).GetCorner(4), glm::vec2(952, 50));
    EXPECT_EQ(TileArrangement::Grid(1440).GetCorner(5), glm::vec2(0, 288));
    EXPECT_EQ(TileArrangement::Grid(100).GetCorner(1), glm::vec2(0, 250));
}
