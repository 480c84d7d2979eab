#pragma once

#include "toolchain/toolmenuhandler.h"

class MeshReviewToolLogic;
class MeshReviewToolScene;
class VoxelProject;

/// The mesh review tool's half of the tool menu: the marker colour or the eraser, tip or laser, colouring the meshes by
/// their labels, and the button that begins a review and opens the review list over the volume menu.
class MeshReviewToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    /// Starts a review of the current project's meshes, once they have all arrived, with what was stored of it. False
    /// if it did not start.
    bool BeginReview();

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    MeshReviewToolScene* GetScene() const;
    MeshReviewToolLogic* GetLogic() const;
    bool LoadStoredReview(VoxelProject& project) const;
};
