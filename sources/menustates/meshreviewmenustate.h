#pragma once

#include "menustates/menustate.h"
#include "menustates/meshreview/meshreviewlist.h"

#include <map>
#include <memory>

class MeshSet;
struct MeshTag;

/// Lies on the volume action menu while the current project's meshes are under review: lists them with their status
/// and how many are graded, sorts them by name or status, and makes the picked row's mesh the one under review. It
/// writes no grade. The meshes listed are those of the project current when it loaded.
class MeshReviewMenuState : public MenuState
{
public:
    using MenuState::MenuState;

    void Load() override;
    void Update(float seconds, ZR::Camera* camera) override;
    /// Closes the volume action menu beneath as well; the review goes on, and comes back with that menu.
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }

private:
    void RegisterEvents();
    void BuildMeshList();
    void ShowHeaders();
    void SelectMesh(const std::string& name);
    void Choose(MeshReviewList::SortKey key);

    std::shared_ptr<MeshSet> m_meshSet;
    std::map<std::string, std::shared_ptr<MeshTag>> m_tags;
    std::unique_ptr<GUIActor> m_rowTemplate;
    MeshReviewList::Sorting m_sorting;
    int m_nameFont = 0;
    bool m_isRebuildNeeded = false;
};
