/*
 * Adds two things to the default tool scene: a coloured sphere at the tip in the point-set modes,
 * and a lit controller body while the TransformationTool asks for it. Both are worked out afresh
 * from the tool's state on each call, and nothing is stored here.
 */
#include "toolchain/tools/transformation/transformationtoolscene.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/keyframemanager.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/transformation/transformationtool.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<TransformationToolScene>("TransformationToolScene");

constexpr float k_tipSphereSize = 0.0035f;
constexpr glm::ivec3 k_firstPointColor(255, 0, 0), k_secondPointColor(0, 0, 255);
} // namespace

void TransformationToolScene::Update(float seconds)
{
    DefaultToolScene::Update(seconds);
    const ControllerPtr& controller = m_tool->GetController();
    const auto* logic = m_tool->GetComponent<TransformationTool>();
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    // A missing key frame manager counts as not capturing; during a capture the sphere is left
    // out.
    if (!controller || !logic || !GetCore().GetProject() || (keyFrames && keyFrames->GetIsCapturing()))
        return;
    if (logic->GetPointMode() == TransformationTool::PointMode::Manipulation)
        return;

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const bool second = TransformationTool::GetPointPairs().IsAwaitingSecondPoint();
    renderer.AddVertexIntColor(GetControllerTipWorldPosition(controller), k_tipSphereSize,
                               second ? k_secondPointColor : k_firstPointColor);
    // Recording sits between adding the sphere and committing it, and is skipped when there is no
    // sync object.
    if (UserGeometrySync* sync = GetCore().GetUserGeometrySync())
        sync->RecordSpheres();
    renderer.CommitSpheres();
}

void TransformationToolScene::DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view)
{
    // On top of what the object mover lit for what it hovers, which it sets afresh at each update.
    const auto* logic = m_tool->GetComponent<TransformationTool>();
    // Only ever switches the light on, and must do so before the base class draws the body.
    if (logic && logic->IsHighlightingBody())
        SetBodyHighlight(true);
    DefaultToolScene::DrawScene(renderer, view);
}
