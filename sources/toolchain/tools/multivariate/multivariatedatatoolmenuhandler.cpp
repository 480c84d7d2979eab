/*
 * Lists the columns of the current data source and lets the user assign them to the x, y and z
 * axes and the colour of the scatter plot. OnMenuEvent either switches the source or assigns a
 * role, and both paths end in Share, which sends the plot's state to the session, redraws it and
 * raises its refresh flags. Update answers a raised flag by rebuilding the list for a new source,
 * or else by setting the check boxes again. The plot's axis index is the state that the boxes
 * follow: it holds one column for each role.
 */
#include "toolchain/tools/multivariate/multivariatedatatoolmenuhandler.h"

#include "core.h"
#include "foundation/multivariatedata/mvdcolumn.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/multivariate/multivariateplots.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <array>
#include <numeric>
#include <optional>
#include <string_view>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "MultivariateDataToolMenu.xml";
constexpr const char* k_list = "variables_scrollwindow";
constexpr const char* k_itemRoot = "item_root";
constexpr float k_itemHeight = 175;
/// The boxes of an item, by role: x, y, z, colour. Each posts "var_" and its role.
constexpr std::array<const char*, 4> k_roles{"x", "y", "z", "color"};
constexpr int k_noRole = -1;

const bool k_registered =
    ToolchainRegistry::Register<MultivariateDataToolMenuHandler>("MultivariateDataToolMenuHandler");

// Turns a box's action into its index in k_roles: "var_color" gives 3. Another prefix or an
// unknown role gives nothing.
std::optional<int> ParseRole(std::string_view action)
{
    constexpr std::string_view k_prefix = "var_";
    if (!action.starts_with(k_prefix))
        return std::nullopt;
    action.remove_prefix(k_prefix.size());
    for (int role = 0; role < int(k_roles.size()); ++role)
        if (action == k_roles[role])
            return role;
    return std::nullopt;
}

std::string BoxName(int role) { return std::string(k_roles[role]) + "_checkbox"; }

// The name has to match the one the list gave the item: column 3 is "item_root_3".
GUIActor* FindItem(GUIActor& menu, int column)
{
    return menu.FindActor(std::string(k_itemRoot) + "_" + std::to_string(column));
}

/// The plot of the source, made empty if the project has none yet.
MVD::Visualization& PlotOf(Core& core, VoxelProject& volume, MVD::DataSource source)
{
    // The reference is to the map's own entry, which the lookup creates as null for a new source,
    // so the plot made below is stored in the project.
    std::shared_ptr<MVD::Visualization>& plot = volume.GetMultivariateDataMap()[source];
    if (!plot)
        plot = std::make_shared<MVD::Visualization>(core.GetSceneServices(), core.GetSessionServices(), MVD::Loader());
    return *plot;
}
} // namespace

MultivariateDataToolMenuHandler::MultivariateDataToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool), m_itemTemplate(GUILoader::GetInstance().LoadDOC("MultivariateDataItemTemplate.xml"))
{
}

MultivariateDataToolMenuHandler::~MultivariateDataToolMenuHandler() = default;

void MultivariateDataToolMenuHandler::SetSourceLabel(const std::string& text)
{
    if (m_menu)
        SetLabel(*m_menu, "label_source", text);
}

std::unique_ptr<GUIActor> MultivariateDataToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    if (const VoxelProject* volume = GetCore().GetCurrentProject())
    {
        SetSourceLabel(MultivariatePlots::GetSourceName(volume->GetCurrentMultivariateDataSource(), true));
        RebuildVariableList();
    }
    else
        SetSourceLabel("");
    return root;
}

void MultivariateDataToolMenuHandler::RebuildVariableList()
{
    GUIActor* list = m_menu ? m_menu->FindActor(k_list) : nullptr;
    // The list is emptied before the checks, so that no rows of an earlier volume remain when none
    // is loaded.
    EmptyList(list);
    VoxelProject* volume = MultivariatePlots::GetLoadedVolume(GetCore());
    if (!list || !volume || !m_itemTemplate)
        return;
    // A source without a plot gets an empty one here, which leads to a list without rows.
    const MVD::Visualization& plot = PlotOf(GetCore(), *volume, volume->GetCurrentMultivariateDataSource());
    const auto& columns = plot.GetData().GetColumns();
    const int count = int(columns.size());
    std::vector<int> ids(count);
    std::iota(ids.begin(), ids.end(), 0);
    const glm::ivec4 axes = plot.GetAxisIndex();
    FillList(*list, *m_itemTemplate, k_itemHeight, ids, -1, [&](GUIActor& item, int column) {
        SetLabel(item, "var_name", columns[column]->GetName());
        // Columns count from 0 but are shown from 1: column 0 of 5 reads "1/5".
        SetLabel(item, "var_number", std::to_string(column + 1) + "/" + std::to_string(count));
        for (int role = 0; role < int(k_roles.size()); ++role)
            SetChecked(item, BoxName(role), axes[role] == column);
    });
    SubscribeItems(*list, *GetCore().GetEventManager(), m_tool->IsRightHand());
    if (auto* window = dynamic_cast<ScrollWindow*>(list))
    {
        // The length covers all the rows, 4 * 175 = 700 for four columns, and scrolling snaps to
        // whole ones.
        window->SetInternalLength(float(count) * k_itemHeight);
        window->SetSnapInterval(k_itemHeight);
    }
}

// Sets the boxes on the existing rows without building them again. Columns that have no row are
// skipped.
void MultivariateDataToolMenuHandler::RefreshCheckBoxes(const MVD::Visualization& plot)
{
    const glm::ivec4 axes = plot.GetAxisIndex();
    const int count = int(plot.GetData().GetColumns().size());
    for (int column = 0; column < count; ++column)
        if (GUIActor* item = FindItem(*m_menu, column))
            for (int role = 0; role < int(k_roles.size()); ++role)
                SetChecked(*item, BoxName(role), axes[role] == column);
}

void MultivariateDataToolMenuHandler::Update(float)
{
    VoxelProject* volume = MultivariatePlots::GetLoadedVolume(GetCore());
    if (!volume)
    {
        EmptyList(m_menu ? m_menu->FindActor(k_list) : nullptr);
        return SetSourceLabel("");
    }
    const std::shared_ptr<MVD::Visualization> plot = MultivariatePlots::FindCurrent(*volume);
    // Flag 0 is the right hand's and flag 1 the left's. Nothing is redrawn until Share or another
    // change raises them.
    if (!plot || !plot->GetMenuRefreshFlags()[m_tool->IsRightHand() ? 0 : 1])
        return;

    const int source = volume->GetCurrentMultivariateDataSource();
    // The comparison catches a source that changed without this menu's SwitchSource, which sets
    // m_rebuildList itself.
    if (m_rebuildList || source != m_lastSource)
    {
        RebuildVariableList();
        m_rebuildList = false;
        m_lastSource = source;
    }
    else if (m_menu)
        RefreshCheckBoxes(*plot);
    plot->SetMenuRefreshFlags({0, 0});
}

void MultivariateDataToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    VoxelProject* volume = MultivariatePlots::GetLoadedVolume(GetCore());
    if (!volume || !m_menu)
        return;
    // Switching comes before the search for a plot, because it has to work for a source that has
    // none.
    if (event.action == "next_source" || event.action == "previous_source")
        return SwitchSource(*volume, event.action == "next_source" ? 1 : -1);

    const std::optional role = ParseRole(event.action);
    const std::optional column = ParseIndex(event.argument);
    const std::shared_ptr<MVD::Visualization> plot = MultivariatePlots::FindCurrent(*volume);
    if (!role || !column || !plot)
        return;
    AssignRole(*plot, *role, *column, event.checked);
    Share(*plot);
}

/// The column takes the role from whichever column held it, and gives up the role it held itself.
void MultivariateDataToolMenuHandler::AssignRole(MVD::Visualization& plot, int role, int column, bool checked)
{
    // Clearing a box just frees the role; no other column is affected.
    if (!checked)
        return plot.SetAxisIndex(MVD::k_noColumn, role);
    GUIActor* item = FindItem(*m_menu, column);
    if (!item || column >= int(plot.GetData().GetColumns().size()))
        return;

    // Finds the role the column held until now and leaves just the new role's box checked. If
    // column 2 was y and becomes x, previousRole is 1. Each box is read before it is set, or the
    // old role would be lost.
    int previousRole = k_noRole;
    for (int other = 0; other < int(k_roles.size()); ++other)
    {
        GUIActor* box = item->FindActor(BoxName(other));
        if (other != role && box && box->GetChecked() && previousRole == k_noRole)
            previousRole = other;
        if (box)
            box->SetChecked(other == role);
    }
    // The old holder is read before the new column overwrites it below. Just its box needs
    // clearing, since the plot keeps a single column for each role.
    if (const int holder = plot.GetAxisIndex()[role]; holder != MVD::k_noColumn && holder != column)
        if (GUIActor* holderItem = FindItem(*m_menu, holder))
            SetChecked(*holderItem, BoxName(role), false);
    // With x, y, z on columns 0, 2, 1, giving x to column 2 first frees y and then sets x, which
    // leaves 2, none, 1.
    if (previousRole != k_noRole)
        plot.SetAxisIndex(MVD::k_noColumn, previousRole);
    plot.SetAxisIndex(column, role);
}

void MultivariateDataToolMenuHandler::SwitchSource(VoxelProject& volume, int step)
{
    Core& core = GetCore();
    ObjectScene& scene = *core.GetObjectScene();
    // The old plot leaves the scene while its source is still the current one; afterwards
    // FindCurrent could no longer reach it.
    if (const std::shared_ptr<MVD::Visualization> old = MultivariatePlots::FindCurrent(volume))
    {
        scene.RemoveObject(old->GetBox());
        old->ClearSceneObjects();
    }
    const int count = MVD::k_sourceCount;
    // Adding the count keeps the sum from going negative, so the sources wrap both ways: with a
    // count of 4, a step of -1 from 0 gives 3.
    const int source = (volume.GetCurrentMultivariateDataSource() + step + count) % count;
    core.GetMultiplayerClient()->UpdateMVDSource(uint8_t(source));
    SetSourceLabel(MultivariatePlots::GetSourceName(source, false));
    if (source == MVD::MaskStatistics || source == MVD::AnnotatedMasks)
        volume.GetOctree()->SetCountVolume(true);
    m_rebuildList = true;
    // The plot is looked up by the new source itself, since this method does not set the volume's
    // current source but sends the change through the client.
    Share(PlotOf(core, volume, MVD::DataSource(source)));
}

/// Tells the session where the plot is and what it shows, keeps its box grabbable once, and redraws it.
void MultivariateDataToolMenuHandler::Share(MVD::Visualization& plot)
{
    Core& core = GetCore();
    MultiplayerClient& client = *core.GetMultiplayerClient();
    client.UpdateMVDTransform(plot.GetBox()->GetTransform());
    client.UpdateMVDAxisIndex(plot.GetAxisIndex());
    ObjectScene& scene = *core.GetObjectScene();
    scene.RemoveObject(plot.GetBox());
    scene.AddObject(plot.GetBox());
    plot.Rebuild();
    // Both flags are raised, so this menu refreshes through Update as well, just like the other
    // hand's.
    plot.SetMenuRefreshFlags({1, 1});
}
