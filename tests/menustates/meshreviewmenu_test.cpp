// The mesh review menu over the volume action menu of a project whose meshes are graded.

#include "datalibraries/volumelibrary.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "menustates/menustatemachine.h"
#include "menustates/meshreviewmenustate.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/application/volumetest.h"
#include "support/data/testmeshes.h"
#include "support/graphics/textfit.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

namespace
{
// Long enough to be cut in the list, and it sorts after "alpha" and "Beta", so its row is the last
// one by name.
const std::string k_longName =
    "Glomerulus of the left kidney, cleared and stained twice, seen from the cortex \u00e9\u00e9";

// Each test calls OpenGradedProject first and then presses the menu key, because the review menu
// appears along with the volume menu.
class MeshReviewMenu : public VolumeTest
{
protected:
    MeshReviewMenu() { SetWindowSize({1200, 800}); }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }
    // This and Manager() dereference without a check, so they are used only once the volume is
    // open.
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }

    /// A project with a wall for each tag, graded Good, Bad and left unreviewed.
    void OpenGradedProject()
    {
        TestVolume volume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .name = "graded"};
        VolumeLibrary::LibraryEntry entry;
        entry.name = volume.name;
        entry.path = volume.Write().string();
        // The entry has to be in the library before the menu opens, since the click below finds it
        // by the volume's name.
        GetCore().GetVolumeLibrary()->PutEntry(entry);
        PressMenuKey();
        ClickWidget(volume.name);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(StepUntil([&] { return Volume().IsOpen(); }));

        ProjectIO::Project project = Volume().GetProjectFile();
        const std::string experiment = project.GetCurrentExperiment();
        const std::pair<std::string, MeshTag::Grade> meshes[] = {
            {"Beta", MeshTag::Good}, {"alpha", MeshTag::Bad}, {k_longName, MeshTag::Unreviewed}};
        for (size_t i = 0; i < std::size(meshes); ++i)
        {
            const std::string& name = meshes[i].first;
            MeshStore(project.GetDBAccessor())
                .StoreGeometry(name, MeshGeometry::FromAttributes(TestMeshes::Wall({8.0f * i, 16, 8}, 6)),
                               glm::vec3(255, 0, 0));
            // Each mesh gets a tag of its own with the same name, which lets the grades be looked
            // up by mesh name below.
            project.CreateTag(experiment, name);
            project.AddTagToMesh(experiment, name, name);
        }
        // The meshes and tags were written through the project, so the volume has to take in the
        // database again. The grades wait until that work is done, because at() needs the tags to
        // be there.
        Volume().ReinjectDB();
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        for (const auto& [name, grade] : meshes)
            Manager().GetTags().at(name)->grade = grade;
        Set().SetReviewMode(true);
    }

    // The label is searched for beneath the given root, so rows can all use the same label names.
    // It must exist there, as the result is dereferenced.
    std::string Text(GUIActor& root, const std::string& label) { return root.FindActor<Label>(label)->text; }

    /// Names and statuses down the list.
    std::vector<std::string> ListedRows()
    {
        std::vector<std::string> rows;
        GUIActor& list = Widget("ScrollList");
        // The name comes from the row's argument, since the visible label may have been cut short.
        for (int i = 0; i < list.GetChildCount(); ++i)
            rows.push_back(Text(*list.GetChild(i), "ButtonStatusLabel") + " " + list.GetChild(i)->GetArgument());
        return rows;
    }
};
} // namespace

TEST_F(MeshReviewMenu, ComesBackWithTheVolumeMenuListsProgressAndSortsByEitherColumn)
{
    OpenGradedProject();
    PressMenuKey();
    Step(2);
    ASSERT_TRUE(dynamic_cast<MeshReviewMenuState*>(Machine().GetCurrentState())) << "not shown over the volume menu";
    EXPECT_EQ(Text(Widget("Background"), "ProgressLabel"), "Progress Reviewed: 2 / 3");
    // Before any click the list is sorted by name, ascending and without regard to case.
    EXPECT_EQ(ListedRows(), (std::vector<std::string>{"Bad alpha", "Good Beta", "Unreviewed " + k_longName}));
    EXPECT_EQ(Text(Widget("Background"), "TextName"), "<b>Name</b> \u25B2");

    const std::string shown = Text(*Widget("ScrollList").GetChild(2), "ButtonLabel");
    EXPECT_LT(shown.size(), k_longName.size());
    // The ellipsis is one character but three bytes in UTF-8, and size() counts bytes.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    Screenshot().Save("mesh-review-menu");
    ExpectTextsFit(*Machine().GetCurrentState()->GetWidgets(), GetCore().GetVirtualDisplay()->GetDPI());

    ClickWidget("SortType");
    Step(2);
    // Bad, Good, Unreviewed puts the rows in the same order as their names did. Only the header
    // shows that the column changed, and the second click then proves the sort by reversing it.
    EXPECT_EQ(ListedRows(), (std::vector<std::string>{"Bad alpha", "Good Beta", "Unreviewed " + k_longName}));
    EXPECT_EQ(Text(Widget("Background"), "TextType"), "<b>Status</b> \u25B2");
    ClickWidget("SortType");
    Step(2);
    EXPECT_EQ(ListedRows(), (std::vector<std::string>{"Unreviewed " + k_longName, "Good Beta", "Bad alpha"}));
    EXPECT_EQ(Text(Widget("Background"), "TextType"), "<b>Status</b> \u25BC");
    EXPECT_EQ(Text(Widget("Background"), "TextName"), "<b>Name</b> ");
}

TEST_F(MeshReviewMenu, ARowMakesItsMeshTheOneUnderReviewAndReturnEndsTheReview)
{
    OpenGradedProject();
    PressMenuKey();
    Step(2);
    GUIActor& list = Widget("ScrollList");
    // Row 1 is "Beta" in the starting order by name.
    ClickWidget(*list.GetChild(1));
    Step(2);
    ASSERT_TRUE(Set().GetCurrentMesh());
    EXPECT_EQ(Set().GetCurrentMesh()->name, "Beta");
    // Looks the list up afresh on each call, so it does not rely on the reference taken before the
    // click.
    const auto colorOf = [&](int row) { return Widget("ScrollList").GetChild(row)->GetRenderProxy().GetColor(); };
    EXPECT_NE(colorOf(1), colorOf(0)) << "the row is not highlighted";
    // Rows 0 and 2 share a colour, so the highlight belongs to the chosen row alone.
    EXPECT_EQ(colorOf(0), colorOf(2));

    ClickWidget("ReturnButton");
    Step(2);
    EXPECT_FALSE(Set().IsReviewMode());
    EXPECT_TRUE(Machine().IsAtVolumeMenu());

    // The menu button closes both menus and leaves the review on; the volume menu brings the review menu back.
    Set().SetReviewMode(true);
    // The volume menu is still open after the return, so the first press closes it and the second
    // opens it again, this time with the review on.
    PressMenuKey();
    PressMenuKey();
    Step(2);
    ASSERT_TRUE(dynamic_cast<MeshReviewMenuState*>(Machine().GetCurrentState()));
    PressMenuKey();
    Step(2);
    EXPECT_FALSE(Machine().GetCurrentState()->AreMenusOpen());
    EXPECT_TRUE(Set().IsReviewMode());
}
