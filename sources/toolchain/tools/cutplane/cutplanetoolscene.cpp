/*
 * Turns thumb movement on the touchpad into dial detents and draws the slice of voxels around the
 * hand as a textured square. Touch events feed the dial, and Update advances it and keeps the last
 * two detents, so a reader comparing them sees a step for a single frame. Drawing is independent
 * of the dial: it renders the slice off screen, copies it into the scene's own framebuffer, then
 * queues the square with that texture.
 */
#include "toolchain/tools/cutplane/cutplanetoolscene.h"

#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/dataslicerenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"
#include "toolchain/tools/cutplane/cutplanesettings.h"
#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"

#include <array>

namespace
{
const bool k_registered = ToolchainRegistry::Register<CutPlaneToolScene>("CutPlaneToolScene");

/// Half the thickness of the slab that the patch shows, as a share of its side.
constexpr float k_patchHalfDepth = 0.01f;

bool IsCuttingSlabs(const Controller& controller)
{
    return CutPlaneSettings::GetBool(CutPlaneSettings::k_useSlabClipping, controller.isRightHand);
}
} // namespace

// Defined here because the unique_ptr member needs the complete FrameBuffer type to delete it, and
// the header only declares that type.
CutPlaneToolScene::~CutPlaneToolScene() = default;

void CutPlaneToolScene::Init(const pugi::xml_node& component)
{
    ToolScene::Init(component);
    m_dial = TouchpadDial();
    TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    wheel.stepCount = CutPlaneGeometry::k_lastDetent + 1;
    wheel.coasting = false;
    wheel.velocity = 0;
    m_dial.cyclic = true;
    // Both start equal, so comparing them before the dial has moved gives no step.
    m_detent = m_previousDetent = wheel.currentStep;
}

bool CutPlaneToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonTouch(controller, other, button);
    if (!IsCuttingSlabs(*controller))
        return false;
    if (button == Controller::Touchpad)
        m_dial.Touch(Hands::GetAxis(*controller));
    return true;
}

bool CutPlaneToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonUntouch(controller, other, button);
    // Released before the mode is asked, so a touch begun while cutting slabs still ends if the
    // setting was switched off in between.
    if (button == Controller::Touchpad)
        m_dial.touched = false;
    return IsCuttingSlabs(*controller);
}

void CutPlaneToolScene::OnPutAway()
{
    ToolScene::OnPutAway();
    m_dial.touched = false;
}

void CutPlaneToolScene::Update(float seconds)
{
    UpdateDial(m_dial, m_tool->GetController(), seconds);
    // Must follow UpdateDial and precede the new reading; otherwise the two detents would be equal
    // and every step would be lost.
    m_previousDetent = m_detent;
    m_detent = m_dial.GetActiveWheel().currentStep;
}

void CutPlaneToolScene::DrawRawDataPatch(VoxelProject& project, const glm::vec3& centre, const glm::mat4& orientation,
                                         float size)
{
    const glm::mat4 toWorld = project.GetTransformation()->GetCorrectedTransform();
    const auto worldPoint = [&](glm::vec3 offset) {
        return glm::vec3(toWorld * glm::vec4(centre + size * glm::vec3(orientation * glm::vec4(offset, 0)), 1));
    };
    // The slice's view maps the square onto x and y from -1 to 1, and the slab about it onto z.
    const glm::vec3 middle = worldPoint(glm::vec3(0));
    // The columns are half extents in world space, so the inverse takes the patch to -1..1. With
    // size 2 and no scaling, the half edges are 1 and the half depth is 0.02. Subtracting the
    // middle removes the translation, which only the last column may carry.
    const glm::mat4 frame(glm::vec4(worldPoint({0.5f, 0, 0}) - middle, 0),
                          glm::vec4(worldPoint({0, 0, -0.5f}) - middle, 0),
                          glm::vec4(worldPoint({0, k_patchHalfDepth, 0}) - middle, 0), glm::vec4(middle, 1));

    {
        // Making the framebuffer binds it too.
        const ZR::ScopedRenderTarget keep;
        if (!m_patch)
        {
            m_patch = std::make_unique<ZR::FrameBuffer>();
            m_patch->Create(k_patchPixels, k_patchPixels, false, true, true, false);
        }
        const ZR::FrameBuffer* slice = project.GetOctree()->RenderSlice(glm::inverse(frame), glm::mat4(1), false);
        // Without a slice nothing is queued for this frame.
        if (!slice)
            return;
        slice->BindForReading();
        m_patch->BindForDrawing();
        glBlitFramebuffer(0, 0, k_patchPixels, k_patchPixels, 0, 0, k_patchPixels, k_patchPixels, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }

    // A corner, the corner along the width and the one along the height.
    DataSliceRenderer& slices = *project.GetDataSliceRenderer();
    slices.SetTexture(m_patch->GetColorTexture());
    // In the slice's view these are (-1, -1), (1, -1) and (-1, 1): z is negated there, so z = 0.5
    // is the bottom edge.
    constexpr std::array<glm::vec3, 3> k_corners{{{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, -0.5f}}};
    for (const glm::vec3& corner : k_corners)
        slices.AddVertex(worldPoint(corner), 0, glm::ivec4(0));
    slices.CommitVertices();
}
