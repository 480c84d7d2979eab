/*
 * Drives the mesh review tool as a user would, with scripted hands, menus and the radial menu, and
 * checks the result in the tags, the review's JSON, the project database and rendered pictures.
 * Start() has to run first: it builds the project, opens it from the library, enters VR and puts
 * the tool in the hand. A review must then be begun from the tool's menu before grades or strokes
 * count. The helpers convert between room units, in which the hand moves, and model coordinates,
 * in which walls and markers are given.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "menustates/meshreviewmenustate.h"
#include "projectfileio/meta/meshkeys.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/data/testmeshes.h"
#include "toolchain/tools/meshreview/meshreviewtoollogic.h"
#include "toolchain/tools/meshreview/meshreviewtoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <gmock/gmock.h>

#include <json/json.h>

namespace
{
using testing::ElementsAre;

// Where the hand goes to pick an item of the radial menu, with z up: skip lies above, undo below,
// bad to the left and good to the right. They have to agree with the menu's layout.
constexpr glm::vec3 k_towardsSkip(0, 0, 1), k_towardsUndo(0, 0, -1), k_towardsBad(-1, 0, 0), k_towardsGood(1, 0, 0);
/// Each mesh is a wall facing the user, at this x in the mesh set's coordinates, as wide as the volume is deep.
constexpr float k_wallX[] = {4, 14, 24};
// Entry i belongs to the wall at k_wallX[i], so both arrays need the same length. Each name serves
// for the mesh and for its only tag. The order matters too, as the tests expect a certain
// succession of tags under review.
const char* const k_names[] = {"alpha", "beta", "gamma"};
// Names both the library entry and the widget that OpenFromLibrary() clicks.
constexpr const char* k_volume = "reviewed";

/// An empty volume of 32 units with three walls, each with a tag of its name, held by the right hand's mesh review
/// tool.
class MeshReviewTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // The device is an argument because GetParam() may only be called in a TEST_P, while the
    // TEST_F cases share this fixture and take the default. It returns void since ASSERT_TRUE
    // needs that.
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        const TestVolume volume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .name = k_volume};
        VolumeLibrary::LibraryEntry entry;
        entry.name = volume.name;
        entry.path = volume.Write().string();
        // The entry has to be in the library before OpenFromLibrary() looks for a widget of that
        // name.
        GetCore().GetVolumeLibrary()->PutEntry(entry);
        OpenFromLibrary();
        ProjectIO::Project project = Volume().GetProjectFile();
        const std::string experiment = project.GetCurrentExperiment();
        for (size_t i = 0; i < std::size(k_names); ++i)
        {
            MeshStore(project.GetDBAccessor())
                .StoreGeometry(k_names[i], MeshGeometry::FromAttributes(TestMeshes::Wall({k_wallX[i], 16, 4}, 6, 6)),
                               glm::vec3(255, 0, 0));
            project.CreateTag(experiment, k_names[i]);
            project.AddTagToMesh(experiment, k_names[i], k_names[i]);
        }
        // The meshes and tags went straight into the project behind the open volume, so the volume
        // has to take up the database again to know them.
        Volume().ReinjectDB();
        // Loading runs over several frames. A review is refused while meshes are outstanding, so
        // going on earlier would make BeginReview() fail.
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        EnterVR(device);
        Machine().SelectTool(true, "MeshReviewTool");
        Step();
    }

    /// So that the menus stand as a user leaves them.
    void OpenFromLibrary()
    {
        PressMenuKey();
        AppTest::ClickWidget(k_volume);
        ASSERT_TRUE(StepUntil([&] { return Volume().IsOpen(); }));
    }

    // These accessors look their object up on each call and keep nothing, so they can still be
    // used after Restart() has replaced the application's objects.
    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }
    Tool& Hand() { return *Tools().GetToolFactory().FindTool("MeshReviewTool", true); }
    MeshReviewToolLogic& Logic() { return *Hand().GetComponent<MeshReviewToolLogic>(); }
    MeshReviewToolScene& Scene() { return *Hand().GetComponent<MeshReviewToolScene>(); }
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }
    MeshReviewPointManager& Points() { return *Volume().GetMeshReviewPointManager(); }
    ProjectIO::DBAccessor Database() { return Volume().GetProjectFile().GetDBAccessor(); }
    std::string ReviewKey() { return Database().ScopedKey(MeshKeys::k_review); }

    // The 1 in the fourth component makes the transform's translation apply, as it must for
    // points. InModel() is the inverse, and also serves to place a point at a given room distance
    // from another.
    glm::vec3 InWorld(glm::vec3 point) { return Set().GetWorldTransform() * glm::vec4(point, 1); }
    glm::vec3 InModel(glm::vec3 point) { return glm::inverse(Set().GetWorldTransform()) * glm::vec4(point, 1); }
    float Scale() { return Volume().GetTransformation()->GetScale(); }

    void OpenMenus() { OpenToolMenu(); }

    void Click(const std::string& widget) { ClickToolMenu(widget, false); }

    /// The hand is held level again, as the radial menu's items lie around it.
    void CloseMenus()
    {
        Tap(Right, Button::Menu);
        // Gives the menus time to go before the hand is turned.
        Step(30);
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        Step();
    }

    /// From the tool's menu; the menus are closed again after.
    void BeginReview()
    {
        OpenMenus();
        Click("begin_mesh_review");
        ASSERT_TRUE(Set().IsReviewMode());
        CloseMenus();
    }

    /// The markers of a tag as the review stores them, in the mesh set's model coordinates.
    std::vector<glm::vec3> Markers(const std::string& tag)
    {
        std::vector<glm::vec3> markers;
        // Kept in a local because the loop below refers into it. Being const, it yields a null
        // value for a missing key instead of adding one, so a tag without markers gives an empty
        // vector.
        const Json::Value document = Points().WriteReviewJson();
        for (const Json::Value& entry : document[MeshKeys::k_review])
            if (entry["label"].asString() == tag)
                for (const Json::Value& marker : entry["pointMarkers"])
                    markers.emplace_back(marker["x"].asFloat(), marker["y"].asFloat(), marker["z"].asFloat());
        return markers;
    }

    /// Holds the trigger at a point of model coordinates and moves the tip `length` room units along x in steps of 5
    /// mm.
    void Stroke(glm::vec3 from, float length)
    {
        // The hand is turned before the tip is placed, as turning it afterwards would swing the
        // tip away from the point.
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        MoveProbe(Right, InWorld(from));
        Press(Right, Button::Trigger);
        // A step follows each 5 mm so that the tool sees every position on the way: 0.06 makes
        // about 12 steps. With a length of 0 the loop is skipped and the trigger is just pressed
        // and let go on the spot.
        for (float moved = 0; moved < length; moved += 0.005f)
        {
            m_headset.hands[Right].position.x += 0.005f;
            Step();
        }
        Release(Right, Button::Trigger);
        Step();
    }

    std::string CurrentTag() { return Set().GetCurrentMesh() ? Set().GetCurrentMesh()->name : ""; }
    std::string Progress()
    {
        // A missing widget, or one that is no label, gives an empty text, so the comparison in the
        // test fails instead of the program crashing.
        const auto* label = dynamic_cast<Label*>(FindWidget(DisplayView::Main, "ProgressLabel"));
        return label ? label->text : "";
    }
};

// The middle of alpha's wall, which starts at x 4 and z 4 and measures 6 by 6 in the plane y = 16.
constexpr glm::vec3 k_onAlpha(7, 16, 7);
} // namespace

// Each TEST_P runs once per runtime; the TEST_F cases run once, with Start()'s default.
INSTANTIATE_TEST_SUITE_P(Runtimes, MeshReviewTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(MeshReviewTest, TheMenuBeginsAReviewOverTheVolumeMenuAndTheRadialMenuGradesAndMovesOn)
{
    Start(GetParam());
    EXPECT_FALSE(Logic().OnButtonPress(Hand().GetController(), nullptr, Button::Trigger)) << "no review yet";
    OpenMenus();
    Click("begin_mesh_review");
    ASSERT_TRUE(dynamic_cast<MeshReviewMenuState*>(Machine().GetCurrentState()));
    EXPECT_EQ(Machine().GetDepth(), 5u);
    EXPECT_TRUE(Set().IsReviewMode());
    EXPECT_EQ(CurrentTag(), "gamma") << "the last ungraded tag comes first";
    EXPECT_EQ(Progress(), "Progress Reviewed: 0 / 3");

    // Again from the review menu: it is popped and pushed afresh, not stacked twice.
    Click("begin_mesh_review");
    EXPECT_EQ(Machine().GetDepth(), 5u);
    CloseMenus();

    // Gamma is graded, so the review goes on to alpha. Skipping leaves alpha ungraded and leads to
    // beta. Grading beta returns to alpha, since gamma is done, and with alpha graded no other tag
    // is left to move to.
    ChooseRadial(k_towardsGood);
    EXPECT_EQ(Manager().GetTags().at("gamma")->grade, MeshTag::Good);
    EXPECT_EQ(CurrentTag(), "alpha");
    ChooseRadial(k_towardsSkip);
    EXPECT_EQ(CurrentTag(), "beta");
    ChooseRadial(k_towardsBad);
    EXPECT_EQ(Manager().GetTags().at("beta")->grade, MeshTag::Bad);
    EXPECT_EQ(CurrentTag(), "alpha");
    ChooseRadial(k_towardsGood);
    EXPECT_EQ(CurrentTag(), "alpha") << "the last ungraded tag stays current once graded";
    EXPECT_EQ(Manager().GetTags().at("alpha")->grade, MeshTag::Good);

    // The volume menu brings the review list back, up to date.
    OpenMenus();
    ASSERT_TRUE(dynamic_cast<MeshReviewMenuState*>(Machine().GetCurrentState()));
    EXPECT_EQ(Progress(), "Progress Reviewed: 3 / 3");
}

TEST_F(MeshReviewTest, NoReviewBeginsWhileMeshesAreStillArriving)
{
    Start();
    // A name without its mesh keeps the set waiting, which is the state Start() took care to leave
    // behind.
    Set().AddMeshName("late.obj");
    OpenMenus();
    Click("begin_mesh_review");
    EXPECT_FALSE(Set().IsReviewMode());
    EXPECT_TRUE(Machine().IsAtVolumeMenu());
}

TEST_P(MeshReviewTest, AStrokeLeavesMarkersASpacingApartAndUndoTakesBackThatStrokeAlone)
{
    Start(GetParam());
    BeginReview();
    ChooseRadial(k_towardsSkip);
    ASSERT_EQ(CurrentTag(), "alpha");
    // Any colour but the eraser will do here, since the stroke has to place markers.
    Scene().SetColorIndex(2);

    m_headset.hands[Right].pulses.clear();
    Stroke(k_onAlpha, 0.1f);
    const std::vector<glm::vec3> first = Markers("alpha");
    // A marker comes once the tip is more than 25 mm from the last one, and the tip moves 5 mm at
    // a time, so markers lie 25 to 30 mm apart. Even at 30 mm, a stroke of 100 mm holds three.
    ASSERT_GE(first.size(), 3u);
    // The spacing is fixed in room units, so it is divided by the volume's scale to compare with
    // markers in model coordinates. The 6 mm allowed on top below cover one step of 5 mm and
    // rounding.
    const float spacing = 0.025f / Scale();
    for (size_t i = 1; i < first.size(); ++i)
    {
        const float apart = glm::distance(first[i], first[i - 1]);
        EXPECT_GT(apart, spacing) << i;
        EXPECT_LT(apart, spacing + 0.006f / Scale()) << i;
    }
    EXPECT_GT(glm::distance(first[0], k_onAlpha), spacing) << "holding still at the start places nothing";
    // The hand is to feel at least one pulse for each marker.
    EXPECT_GE(m_headset.hands[Right].pulses.size(), first.size());

    // Two units higher on the same wall, and long enough for two markers, so that undoing a whole
    // stroke differs from undoing a single point.
    Stroke(k_onAlpha + glm::vec3(0, 0, 2), 0.06f);
    ASSERT_GT(Markers("alpha").size(), first.size());
    ChooseRadial(k_towardsUndo);
    EXPECT_EQ(Markers("alpha"), first);

    // Lets the change reach the database, which is read directly next.
    Step(2);
    const Json::Value stored = Database().GetJson(ReviewKey(), {});
    // Gamma was current when the review began and alpha after the skip; beta never was, so it has
    // no entry.
    EXPECT_EQ(stored[MeshKeys::k_review].size(), 2u) << "the tags that have been under review";
}

TEST_F(MeshReviewTest, TheEraserTakesTheMarkerNearWhereItIsLetGoAndNoFartherOne)
{
    Start();
    BeginReview();
    const std::shared_ptr<MeshTag> tag = Set().GetCurrentMesh();
    const glm::vec3 spot(26, 16, 7);
    // The offsets are room distances, 15 mm for this marker and 30 mm for the other, turned into
    // model coordinates so that they hold at any scale.
    const glm::vec3 near = InModel(InWorld(spot) + glm::vec3(0.015f, 0, 0));
    const glm::vec3 far = InModel(InWorld(spot) + glm::vec3(0, 0, 0.03f));
    Points().AddPoint(near, 1, tag);
    Points().AddPoint(far, 1, tag);
    // Points added by hand have to be closed off as a stroke, which the tool otherwise does
    // itself.
    Points().CommitStroke(tag);

    Scene().SetColorIndex(MeshReviewToolScene::k_eraser);
    Stroke(spot, 0);
    EXPECT_THAT(Markers(tag->name), ElementsAre(far)) << "the nearer marker is erased and nothing is placed";
    // With the near marker gone, the other is now the nearest but still 30 mm away, so this shows
    // that the eraser has a limited reach and doesn't simply take the closest marker.
    Stroke(spot, 0);
    EXPECT_THAT(Markers(tag->name), ElementsAre(far));
}

TEST_F(MeshReviewTest, InLaserModeMarkersGoWhereTheLaserMeetsTheMeshAndNowhereWhenItMisses)
{
    Start();
    OpenMenus();
    Click("laser_mode");
    ASSERT_TRUE(Logic().IsLaserMode());
    // BeginReview() would open the menus again, and they are already open for the laser's item.
    Click("begin_mesh_review");
    CloseMenus();

    // Aimed at the wall from in front, across it.
    const std::string tag = CurrentTag();
    const glm::vec3 wall = InWorld({26, 16, 7});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    // The tip stays 0.2 room units in front of the wall, so a marker placed at the tip instead of
    // at the laser's hit would fail the check of y below.
    MoveProbe(Right, wall - glm::vec3(0, 0.2f, 0));
    PointAt(Right, wall);
    Press(Right, Button::Trigger);
    for (int step = 0; step < 16; ++step)
    {
        // The aim wanders 75 mm along the wall in 16 steps, room for two markers at 25 to 30 mm
        // each.
        PointAt(Right, wall + glm::vec3(0.005f * step, 0, 0));
        Step();
    }
    Release(Right, Button::Trigger);
    const std::vector<glm::vec3> markers = Markers(tag);
    ASSERT_GE(markers.size(), 2u);
    for (const glm::vec3& marker : markers)
        EXPECT_NEAR(marker.y, 16, 1e-3f) << "on the wall";

    // Up at the ceiling nothing is hit, and nothing placed.
    PointAt(Right, GetProbe(Right) + glm::vec3(0, 0, 1));
    Press(Right, Button::Trigger);
    for (int step = 0; step < 16; ++step)
    {
        // The aim moves on at each step, so that a failure to place markers can't be put down to a
        // laser held still.
        PointAt(Right, GetProbe(Right) + glm::vec3(0.05f * step, 0, 1));
        Step();
    }
    Release(Right, Button::Trigger);
    EXPECT_EQ(Markers(tag).size(), markers.size());
}

TEST_F(MeshReviewTest, AStrokeWhoseReleaseWasNeverHeardEndsWhenTheTriggerIsUp)
{
    Start();
    BeginReview();
    // The press reaches the tool, the release goes elsewhere.
    ASSERT_TRUE(Logic().OnButtonPress(Hand().GetController(), nullptr, Button::Trigger));
    EXPECT_TRUE(Logic().IsDrawing());
    Step();
    EXPECT_FALSE(Logic().IsDrawing());
}

TEST_F(MeshReviewTest, GradesAndMarkersSurviveAReopen)
{
    Start();
    BeginReview();
    ChooseRadial(k_towardsBad);
    // Read after the grade, which has moved the review from gamma to alpha. The stroke runs over
    // gamma's wall, yet its markers go to alpha: the current tag decides, not the wall that is
    // touched.
    const std::string tag = CurrentTag();
    Stroke({26, 16, 7}, 0.08f);
    const std::vector<glm::vec3> markers = Markers(tag);
    ASSERT_FALSE(markers.empty());
    // The grade and markers must be in the database before the other program opens it.
    Step(2);

    // As another program reads the open project.
    const fs::path file = Volume().GetPathToProjectFile();
    const fs::path database = file.parent_path() / (file.stem().string() + "_meta");
    // After the database and the key come a name, a grade and a marker count for each tag: gamma
    // is Bad with 0 markers, the current tag Unreviewed with as many as were drawn. The key is
    // quoted to pass the shell unchanged.
    const std::string check = std::string(REFERENCE_COMMAND) + " " + database.string() + " '" + ReviewKey() +
                              "' gamma Bad 0 " + tag + " Unreviewed " + std::to_string(markers.size());
    EXPECT_EQ(std::system(check.c_str()), 0);
    Restart();
    OpenFromLibrary();
    // The reopened project loads its meshes anew, so the same wait as in Start() is needed before
    // a review can begin.
    ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
    EnterVR();
    Machine().SelectTool(true, "MeshReviewTool");
    Step();
    BeginReview();
    EXPECT_EQ(Manager().GetTags().at("gamma")->grade, MeshTag::Bad);
    EXPECT_EQ(Markers(tag), markers);
}

TEST_F(MeshReviewTest, ADamagedStoredReviewIsReportedAndLeftAsItWas)
{
    Start();
    Json::Value document;
    document[MeshKeys::k_review][0]["label"] = "alpha";
    document[MeshKeys::k_review][0]["pointMarkers"][0]["x"] = "east";
    // Two kinds of damage: first text that isn't a stored document at all, then a well-formed one
    // whose x coordinate is a word instead of a number.
    for (const bool encoded : {false, true})
    {
        SCOPED_TRACE(encoded);
        if (encoded)
            Database().PutJson(ReviewKey(), document);
        else
            Database().PutRaw(ReviewKey(), "nonsense");
        std::string before;
        // The bytes are read back instead of assumed, since PutJson() decides how the document is
        // encoded.
        ASSERT_TRUE(Database().GetRaw(ReviewKey(), before));

        OpenMenus();
        Click("begin_mesh_review");
        EXPECT_FALSE(Set().IsReviewMode());
        EXPECT_THAT(GetCore().GetHUD()->GetShownText(), testing::HasSubstr("The stored review could not be read."));
        // A few more steps, so that a delayed write over the damaged review would show in the
        // comparison.
        Step(5);
        std::string after;
        ASSERT_TRUE(Database().GetRaw(ReviewKey(), after));
        EXPECT_EQ(after, before);
        // The refused click leaves the menu open, and the next round starts by opening it.
        Tap(Right, Button::Menu);
        Step(30);
    }
}

TEST_P(MeshReviewTest, TheScreenShowsTheColourOrTheEraserAndTheMenuKeepsTheLabelColouring)
{
    // Set before Start(), which enters VR.
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    const std::string model = GetParam() == VRSelector::Oculus ? "stick" : "wand";
    // The right controller's face, close before the left eye; and the screen's own image.
    const auto screen = [&](const std::string& name) {
        LookAt({0.02f, -1.3f, 1.3f});
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.6f});
        Step();
        MoveProbe(Right, {0.02f, -1.35f, 1.27f});
        SeeWith(Left).Save("meshreview_screen_" + name + "_" + model);
        Scene().GetScreen().GetFrameBuffer().BindForReading();
        // Reads from the framebuffer that is bound, so this has to stand between BindForReading()
        // and Unbind().
        Picture image = Picture::Read(ControllerScreen::k_size);
        ZR::FrameBuffer::Unbind();
        image.Save("meshreview_screen_" + name + "_" + model + "_image");
        return image;
    };
    // Counts matching pixels in the band of the screen that holds the second line of text, x from
    // 6 to 139 and y from 50 to 71. A change to the screen's layout has to be followed here.
    const auto countInSecondLine = [](const Picture& image, const Picture::Filter& filter) {
        int count = 0;
        for (int y = 50; y < 72; ++y)
            for (int x = 6; x < 140; ++x)
                count += filter(image.At(x, y));
        return count;
    };
    // The screen's texture holds linear values, so the colours of the markup are dim.
    const auto isYellow = [](glm::ivec4 p) { return p.r > 50 && p.g > 50 && p.b < p.r / 3; };
    const auto isRed = [](glm::ivec4 p) { return p.r > 50 && p.g < p.r / 3 && p.b < p.r / 3; };

    const Picture colour = screen("colour");
    EXPECT_GT(countInSecondLine(colour, isYellow), 20) << "the colour's name";
    Scene().SetColorIndex(MeshReviewToolScene::k_eraser);
    const Picture eraser = screen("eraser");
    EXPECT_GT(countInSecondLine(eraser, isRed), 20);
    EXPECT_EQ(countInSecondLine(eraser, isYellow), 0);
    // A negative index such as -3 is kept as given, while 9 is too high and ends up as 1.
    Scene().SetColorIndex(-3);
    EXPECT_EQ(Scene().GetColorIndex(), -3);
    Scene().SetColorIndex(9);
    EXPECT_EQ(Scene().GetColorIndex(), 1);

    // The setting may start either way, so only the change is checked. The second click puts it
    // back, which leaves the configuration as it was found.
    const bool before = ConfigManager::GetBoolVariable("colorMeshesByLabel");
    OpenMenus();
    Click("color_all_supervoxels");
    EXPECT_NE(ConfigManager::GetBoolVariable("colorMeshesByLabel"), before);
    Click("color_all_supervoxels");
    EXPECT_EQ(ConfigManager::GetBoolVariable("colorMeshesByLabel"), before);
}

TEST_F(MeshReviewTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    Start();
    ExpectMenuAndRadialFit("meshreview");
}
