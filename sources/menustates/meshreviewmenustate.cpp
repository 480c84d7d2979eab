/*
 * Shows the meshes of the current project as a sortable list and lets the user pick the one under
 * review. Event handlers do not touch the rows: they change the sorting or the current mesh and
 * raise m_isRebuildNeeded, and the next Update builds the whole list anew. Several requests
 * between two updates therefore cost one rebuild.
 */
#include "menustates/meshreviewmenustate.h"

#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "menustates/menustatemachine.h"
#include "menustates/widgetlookup.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrtextengine/textengine.h"

using namespace MeshReviewList;

namespace
{
constexpr float k_rowPitch = 60;
constexpr glm::vec4 k_activeHeader(1), k_inactiveHeader(150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 200 / 255.0f);
} // namespace

void MeshReviewMenuState::Load()
{
    if (!LoadLayout("MeshReviewMenu.xml"))
        return;
    VoxelProject* project = GetCurrentProject();
    if (!project)
        return;

    // The map kept here holds shared pointers, so the tags stay alive with the menu, and each
    // rebuild reads the grades they have at that moment.
    m_nameFont = TextEngine::GetInstance().GetFontStyleIndex("Large");
    m_meshSet = project->GetMeshSetPtr();
    m_tags = project->GetMeshManager()->GetTags();
    m_rowTemplate = LoadPrototype("MeshReviewButtonTemplate.xml", "Button");
    m_sorting = {};
    // Raised only after both early exits, and the handlers that raise it are registered last.
    // BuildMeshList relies on the widgets and the row template that exist by then.
    m_isRebuildNeeded = true;
    RegisterEvents();
}

void MeshReviewMenuState::RegisterEvents()
{
    const auto rebuild = [this](const GUIAction&) { m_isRebuildNeeded = true; };
    RegisterEvent("meshReview_update", rebuild);
    RegisterEvent("mesh_action", [this](const GUIAction& event) { SelectMesh(event.argument); });
    RegisterEvent("sort_name", [this](const GUIAction&) { Choose(SortKey::Name); });
    RegisterEvent("sort_type", [this](const GUIAction&) { Choose(SortKey::Status); });
    RegisterEvent("meshReview_return", [this](const GUIAction&) {
        // Going back this way ends the review mode; leaving with the menu button does not.
        if (m_meshSet)
            m_meshSet->SetReviewMode(false);
        m_machine->PopState();
    });
}

void MeshReviewMenuState::Update(float, ZR::Camera*)
{
    // The flag is lowered before the build, so that a request made during the build would be kept
    // for the next update.
    if (std::exchange(m_isRebuildNeeded, false))
        BuildMeshList();
}

void MeshReviewMenuState::OnMenuButton()
{
    m_machine->PopState();
    m_machine->PopState();
}

void MeshReviewMenuState::Choose(SortKey key)
{
    m_sorting.Choose(key);
    m_isRebuildNeeded = true;
}

void MeshReviewMenuState::BuildMeshList()
{
    std::vector<std::pair<std::string, int>> meshes;
    for (const auto& [name, tag] : m_tags)
        meshes.emplace_back(tag->name, int(tag->grade));
    // The progress counts all rows and does not depend on their order.
    Rows rows = BuildRows(meshes);
    SortRows(rows.rows, m_sorting);
    RequireWidget<Label>(*m_widgets, "ProgressLabel").SetText(GetProgressText(rows));

    auto& list = RequireWidget<ScrollWindow>(*m_widgets, "ScrollList");
    list.DeleteChildren();
    TextEngine& engine = TextEngine::GetInstance();
    // Widths are measured in the font style looked up at load, in the same units as the limits of
    // FitName.
    const auto measure = [&](const std::string& text) {
        return float(engine.GetTextSize(text, glm::ivec4(255), m_nameFont).x);
    };
    // Without a mesh set or a current mesh no row is highlighted.
    const std::shared_ptr<MeshTag> current = m_meshSet ? m_meshSet->GetCurrentMesh() : nullptr;
    for (size_t i = 0; i < rows.rows.size(); ++i)
    {
        const Row& row = rows.rows[i];
        GUIActor& button = *list.AddChild(m_rowTemplate->CloneTree());
        // Rows are placed by their index after sorting: the fourth, with index 3, lies 180 points
        // down.
        button.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, k_rowPitch * float(i));
        // The argument carries the full name, since the label may show a shortened one and
        // SelectMesh looks the mesh up by it.
        button.SetArgument(row.name);
        RequireWidget<Label>(button, "ButtonLabel").SetText(FitName(row.name, measure));
        RequireWidget<Label>(button, "ButtonStatusLabel").SetText(row.status);
        if (current && current->name == row.name)
            button.SetColor(GUILoader::GetInstance().GetColorVariable("Accent"));
    }
    // The scroll length covers all rows, so ten meshes make 600 points, and scrolling snaps to
    // whole rows.
    list.SetInternalLength(k_rowPitch * float(rows.rows.size()));
    list.SetSnapInterval(k_rowPitch);
    ShowHeaders();
    // Comes after the loop, when the new buttons exist.
    SubscribeWidgets();
}

void MeshReviewMenuState::ShowHeaders()
{
    for (const auto& [key, widget] : {std::pair{SortKey::Name, "TextName"}, std::pair{SortKey::Status, "TextType"}})
    {
        auto& header = RequireWidget<Label>(*m_widgets, widget);
        header.SetText(GetHeaderText(key, m_sorting));
        header.SetColor(key == m_sorting.key ? k_activeHeader : k_inactiveHeader);
    }
}

void MeshReviewMenuState::SelectMesh(const std::string& name)
{
    // The project the menu lists, which is the current one, and not necessarily the loaded one.
    VoxelProject* project = GetCurrentProject();
    if (!project || !m_meshSet)
        return;
    const auto& tags = project->GetMeshManager()->GetTags();
    // Searches the project's present tags and not the copy from load, so a row whose mesh has gone
    // since does nothing. The row's name must also be its key in this map.
    const auto found = tags.find(name);
    if (found == tags.end())
        return;
    m_meshSet->SetCurrentMesh(found->second);
    m_isRebuildNeeded = true;
}
