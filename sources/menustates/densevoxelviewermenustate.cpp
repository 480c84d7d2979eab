/*
 * Runs the open volume's viewer: loading it installs an empty volume and binds the keys, and its
 * end closes the projects unless another viewer has taken over. Frame keys act once on release,
 * while rotation keys merely set flags that `Update` turns into motion. The menu button leaves the
 * viewer in exhibit mode and otherwise opens the volume's menu.
 */
#include "menustates/densevoxelviewermenustate.h"

#include "menustates/menuhost.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationstatus.h"
#include "projects/voxelproject/voxelproject.h"
#include "sphinxvoicecontroller/rulesetregistry.h"
#include "zrframework/zrevents/keycodes.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr float k_radiansPerSecond = 1;
}

DenseVoxelViewerMenuState::~DenseVoxelViewerMenuState()
{
    // A popped state lingers for a frame, in which another viewer may have opened a project.
    if (!m_machine->HasMenu(MenuId::Viewer))
        GetStack().GetHost().CloseProjects();
}

// Done on removal rather than in the destructor, which may run a frame later.
void DenseVoxelViewerMenuState::OnRemoved() { StopListeningForRuleSet(); }

void DenseVoxelViewerMenuState::Load()
{
    // Away from the project root nothing is loaded or bound, so this state then has no volume of
    // its own and no keys.
    if (!m_machine->IsAtProjectRoot())
        return;

    ListenForRuleSet(VoiceCmd::DenseVoxelViewer);
    MenuHost& host = GetStack().GetHost();
    host.LoadEmptyVolume().ResetFrameHz();
    if (ShouldPlaceViewer())
        host.ResetCameraTransformation();

    BindFrameKey(ZR::KEY_COMMA, &VoxelProject::LoadPreviousFrame);
    BindFrameKey(ZR::KEY_PERIOD, &VoxelProject::LoadNextFrame);
    BindRotationKeys(ZR::KEY_KEYPAD_4, ZR::KEY_KEYPAD_6, m_rotationKeys[0]);
    BindRotationKeys(ZR::KEY_KEYPAD_2, ZR::KEY_KEYPAD_8, m_rotationKeys[1]);
    BindRotationKeys(ZR::KEY_KEYPAD_1, ZR::KEY_KEYPAD_7, m_rotationKeys[2]);
}

/// A narration that records, replays or restores places the viewer itself, and the screen saver runs its tour.
bool DenseVoxelViewerMenuState::ShouldPlaceViewer() const
{
    const MenuHost& host = GetStack().GetHost();
    const NarrationStatus& narration = *host.GetNarrationStatus();
    return !host.IsScreenSaverOn() && !narration.IsRecording() && !narration.IsPlaying() &&
           !narration.GetIsRestoringState();
}

void DenseVoxelViewerMenuState::BindFrameKey(int key, void (VoxelProject::*step)())
{
    // The project is looked up at each release, since it can change or be missing after the keys
    // are bound.
    BindKey(key, ZR::ACTION_RELEASED, [this, step] {
        if (VoxelProject* project = GetCurrentProject())
            (project->*step)();
    });
}

// Both directions have their own flag, so releasing one key while the other is held lets the other
// take effect. The handlers keep a reference to `held`, which must therefore be a member of this
// state, not a local.
void DenseVoxelViewerMenuState::BindRotationKeys(int backwardKey, int forwardKey, HeldKeys& held)
{
    BindKey(backwardKey, ZR::ACTION_PRESSED, [&held] { held.backward = true; });
    BindKey(backwardKey, ZR::ACTION_RELEASED, [&held] { held.backward = false; });
    BindKey(forwardKey, ZR::ACTION_PRESSED, [&held] { held.forward = true; });
    BindKey(forwardKey, ZR::ACTION_RELEASED, [&held] { held.forward = false; });
}

void DenseVoxelViewerMenuState::Hide()
{
    MenuState::Hide();
    // Their release would go unheard.
    m_rotationKeys.fill({});
}

void DenseVoxelViewerMenuState::Update(float seconds, ZR::Camera*)
{
    BaseProject* project = GetStack().GetHost().GetLoadedProject();
    if (!project)
        return;

    for (int axis = 0; axis < 3; ++axis)
    {
        const HeldKeys& held = m_rotationKeys[axis];
        // Neither key or both: the axis rests.
        if (held.forward == held.backward)
            continue;

        // Scaled by the frame's time, so the speed does not depend on the frame rate: a frame of
        // 0.02 seconds turns the volume by 0.02 radians, or by -0.02 for the backward key.
        const float angle = (held.forward ? seconds : -seconds) * k_radiansPerSecond;
        // A column of the identity matrix is the unit vector of that axis: column 1 is (0, 1, 0).
        project->GetTransformation()->Rotate(glm::rotate(glm::mat4(1), angle, glm::mat3(1)[axis]));
        project->SetIsTransformationDirty(true);
    }
}

void DenseVoxelViewerMenuState::OnMenuButton()
{
    if (m_machine->IsMenuButtonLocked())
        return;
    m_machine->ResetDisplayPosition();
    // Leaving this state is what ends in `CloseProjects`, so in exhibit mode the button also
    // closes the volume.
    if (GetStack().GetHost().IsExhibitMode())
        m_machine->PopState();
    else
        m_machine->OpenMenu(MenuId::VolumeActions);
}
