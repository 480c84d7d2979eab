// What the tracing tool shows in the room each frame, and the analysis of assisted tracing.

#include "application/usergeometrysync.h"
#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/swcmanager/swcmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/dataslicerenderer.h"
#include "geometryrenderer/geometryrenderer.h"
#include "hud/hud.h"
#include "keyframes/keyframemanager.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrgl.h"

#include <cmath>

namespace
{
using State = SWCToolState;

constexpr glm::ivec4 k_nodeColor(9, 255, 0, 200), k_assistedColor(255, 0, 0, 200);
constexpr glm::ivec4 k_cursorColor(0, 0, 255, 200), k_touchedCursorColor(100, 0, 0, 200);
constexpr glm::ivec4 k_shollCursorColor(50, 50, 120, 127);
constexpr glm::ivec4 k_deleteCross(255, 0, 0, 127), k_linkCross(0, 0, 255, 127), k_linkTraceCross(0, 255, 0, 127);
constexpr float k_smallestNode = 0.002f, k_lineSize = 0.001f, k_typeCursor = 0.01f, k_shollCursor = 0.0025f;
/// The cylinder of the cursor reaches this far along the controller's y.
constexpr float k_cylinderLength = 0.01f;
constexpr int k_pathNotFoundMilliseconds = 200;
constexpr float k_pathNotFoundScale = 0.0001f;

/// The colour channel that assisted tracing reads, of the texture's four.
int ChannelOf(int setting) { return setting >= 1 && setting <= 4 ? setting - 1 : 0; }

glm::vec3 Column(const glm::mat4& matrix, int column) { return glm::vec3(matrix[column]); }

/// The framebuffer bindings, put back when it goes.
class KeptFramebuffers
{
public:
    KeptFramebuffers()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    }
    ~KeptFramebuffers()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
    }
    KeptFramebuffers(const KeptFramebuffers&) = delete;
    KeptFramebuffers& operator=(const KeptFramebuffers&) = delete;

private:
    GLint m_draw = 0, m_read = 0;
};
} // namespace

void SWCToolLogic::DrawFeedback(VoxelProject& project, SWCManager& skeleton, const Frame& frame)
{
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    if (keyFrames && keyFrames->GetIsCapturing())
        return;

    for (const int64_t node : {m_hoveredNode, m_linkAnchor})
        if (node != -1)
            DrawNodeSphere(project, skeleton, node, frame);

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const ITransformation& placement = *project.GetTransformation();
    const glm::vec3 tipWorld = placement.LocalToWorld(frame.tip);
    const auto drawCross = [&](const glm::ivec4& color) {
        renderer.DrawCross(GetCore().GetUserGeometrySync(), tipWorld, TipCross::k_halfLength, TipCross::k_width, color);
    };
    switch (m_state)
    {
    case State::Tracing: {
        const glm::vec3 current = skeleton.GetVertex(m_currentNode, true).position;
        const glm::ivec4 color = m_touchpadTouched ? k_touchedCursorColor : k_cursorColor;
        renderer.AddVertex(placement.LocalToWorld(current), k_lineSize, color);
        renderer.AddVertex(placement.LocalToWorld(IsAssisted() ? m_assistedPoint : frame.tip), k_lineSize, color);
        renderer.CommitLines();
        [[fallthrough]];
    }
    case State::Idle:
        if (IsAssisted())
            AssistTracing(project, frame);
        else
            DrawCursor(project, frame);
        break;
    case State::EditingType:
        renderer.AddVertex(tipWorld, k_typeCursor, glm::ivec4(glm::ivec3(GetPaletteColor(m_nodeType)), 255));
        renderer.CommitSpheres();
        break;
    case State::Sholl:
        // While the trigger drags, the radius label shows instead.
        if (!Hands::IsPressed(*m_tool->GetController(), Controller::Trigger))
        {
            renderer.AddVertex(tipWorld, k_shollCursor, k_shollCursorColor);
            renderer.CommitSpheres();
        }
        break;
    case State::Deleting:
        drawCross(k_deleteCross);
        break;
    case State::Linking:
        drawCross(k_linkCross);
        break;
    case State::LinkTracing:
        if (m_linking.IsPathNotFound())
            GetCore().GetHUD()->ShowMessage("Path not found", k_pathNotFoundMilliseconds, k_pathNotFoundScale);
        drawCross(k_linkTraceCross);
        break;
    case State::Hovering:
    case State::Moving:
    case State::Hidden:
        break;
    }
    ShowProgress(skeleton);
}

void SWCToolLogic::DrawNodeSphere(const VoxelProject& project, SWCManager& skeleton, int64_t node, const Frame& frame)
{
    const bool helpers = m_state == State::Linking || m_state == State::LinkTracing;
    const SWCManager::PointInfo vertex = skeleton.GetVertex(node, !helpers);
    const float size = std::max(frame.scale * 2 * vertex.radius * frame.skeletonScale, k_smallestNode);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(project.GetTransformation()->LocalToWorld(vertex.position), size, k_nodeColor);
    renderer.CommitSpheres();
}

/// A ball of the dial's radius at the tip, or with "cylinderPreviewSWC" a short rod along the controller.
void SWCToolLogic::DrawCursor(const VoxelProject& project, const Frame& frame)
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const glm::ivec4 color = m_touchpadTouched ? k_touchedCursorColor : k_cursorColor;
    renderer.AddVertex(project.GetTransformation()->LocalToWorld(frame.tip), m_nodeRadius, color);
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    if (!ConfigManager::GetBoolVariable("cylinderPreviewSWC"))
    {
        if (sync)
            sync->RecordSpheres();
        return renderer.CommitSpheres();
    }
    const ControllerPtr& controller = m_tool->GetController();
    const glm::vec3 along(GetCore().GetVRWorldTransform()->TransformMatrix(controller->transform) *
                          glm::vec4(0, k_cylinderLength, 0, 0));
    renderer.AddVertex(GetControllerTipWorldPosition(controller) + along, m_nodeRadius, color);
    if (sync)
        sync->RecordCylinders();
    renderer.CommitCylinders();
}

/// Samples the square patch that starts at the tip and reaches forward along the controller, shows it, and proposes
/// the node where the bright structure in it lies, as wide as that structure. A frame whose patch cannot be read
/// proposes no radius, so that nothing is placed until one can.
void SWCToolLogic::AssistTracing(VoxelProject& project, const Frame& frame)
{
    const bool right = m_tool->IsRightHand();
    const float side = ConfigManager::GetFloatVariable(right ? "patchSizeR" : "patchSizeL") / 2;
    const glm::mat4 controller = GetControllerProjectMatrix(m_tool->GetController());
    const glm::mat4 model = project.GetTransformation()->GetCorrectedTransform();
    const glm::vec3 x = Column(controller, 0), y = Column(controller, 1), z = Column(controller, 2);
    const auto world = [&](const glm::vec3& local) { return glm::vec3(model * glm::vec4(local, 1)); };

    // The slice matrix maps the patch onto the square from -1 to 1, and a thin slab about it.
    const glm::vec3 centre = world(frame.tip - 0.5f * side * z);
    glm::mat4 patchFrame(1);
    patchFrame[0] = glm::vec4(world(frame.tip + 0.5f * side * x - 0.5f * side * z) - centre, 0);
    patchFrame[1] = glm::vec4(world(frame.tip - side * z) - centre, 0);
    patchFrame[2] = glm::vec4(world(frame.tip + 0.01f * side * y - 0.5f * side * z) - centre, 0);
    patchFrame[3] = glm::vec4(centre, 1);

    m_nodeRadius = std::nanf("");
    const int channel = ConfigManager::GetIntVariable(right ? "assistedTracingCh.R" : "assistedTracingCh.L");
    if (!ReadPatch(project, glm::inverse(patchFrame)))
        return;
    DrawPatch(project, frame, side, controller);
    std::span<const uint8_t> rgba(m_patchPixels);
    const size_t pixelCount = size_t(AssistedPatch::k_size) * AssistedPatch::k_size;
    m_channelPixels.resize(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i)
        m_channelPixels[i] = rgba[4 * i + size_t(ChannelOf(channel))];

    const AssistedPatch::Result found = m_patch.Analyse(m_channelPixels);
    m_assistedPoint = AssistedPatch::ProposedPoint(frame.tip, side, controller, found);
    m_nodeRadius = AssistedPatch::ProposedRadius(side, model, controller, found.radius);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(world(m_assistedPoint), m_nodeRadius, k_assistedColor);
    renderer.CommitSpheres();
}

/// Renders the slice into the driver's target and copies it into the patch, whose pixels it reads back. False when
/// the driver has nothing to render or the patch is not of its size.
bool SWCToolLogic::ReadPatch(VoxelProject& project, const glm::mat4& sliceMatrix)
{
    constexpr int k_size = AssistedPatch::k_size;
    if (!project.GetOctree() || m_patchBuffer.GetSize() != glm::ivec2(k_size))
        return false;
    const KeptFramebuffers kept;
    const ZR::FrameBuffer* slice = project.GetOctree()->RenderSlice(sliceMatrix, glm::mat4(1), true);
    if (!slice || slice->GetSize() != glm::ivec2(k_size))
        return false;
    slice->BindForReading();
    m_patchBuffer.BindForDrawing();
    glBlitFramebuffer(0, 0, k_size, k_size, 0, 0, k_size, k_size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_patchBuffer.BindForReading();
    m_patchPixels.resize(size_t(k_size) * k_size * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, k_size, k_size, GL_RGBA, GL_UNSIGNED_BYTE, m_patchPixels.data());
    return true;
}

/// The sampled image on the quad that starts at the tip: corner, corner across, corner along.
void SWCToolLogic::DrawPatch(VoxelProject& project, const Frame& frame, float side, const glm::mat4& controller)
{
    const std::shared_ptr<DataSliceRenderer> slices = project.GetDataSliceRenderer();
    if (!slices)
        return;
    const ITransformation& placement = *project.GetTransformation();
    const glm::vec3 x = Column(controller, 0), z = Column(controller, 2);
    const glm::ivec4 white(255);
    for (const glm::vec3& corner :
         {frame.tip - 0.5f * side * x, frame.tip + 0.5f * side * x, frame.tip - 0.5f * side * x - side * z})
        slices->AddVertex(placement.LocalToWorld(corner), 0, white);
    slices->SetTexture(m_patchBuffer.GetColorTexture());
    slices->CommitVertices();
}
