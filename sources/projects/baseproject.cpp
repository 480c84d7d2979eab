/*
 * Keeps a project's placement, features and markers current from frame to frame. A host given to
 * the constructor supplies the services, and the features, voice commands and double-buffered
 * geometry are set up from them in that order. Each update advances the fade clock and the spin,
 * begins a new geometry frame, then draws the box and updates the features, while a callback fills
 * the back buffer. The box and the frustum marker share one fade clock. Destruction stops the
 * background drawing before the features go.
 */
#include "projects/baseproject.h"

#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "projectfileio/project.h"
#include "projects/features/projectfeature.h"
#include "projects/geometrydoublebuffer.h"
#include "projects/projecthost.h"
#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "statesync/worldstate.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace
{
constexpr float k_spinRadiansPerSecond = -0.5f;
// A fade takes 255 / 0.051 = 5000 ms; at 2000 ms the alpha is 255 - 102 = 153.
constexpr float k_fadeAlphaPerMs = 0.051f;
constexpr glm::vec3 k_attachedOffset{1.42f, 0, 0};
constexpr int k_toggleVoiceCommand = 5;

/// Negative once the fade is over.
float FadeAlpha(int elapsedMs) { return 255 - float(elapsedMs) * k_fadeAlphaPerMs; }

/// The near rectangle and the four edges that leave it. `clipToWorld` ends in the perspective division.
void DrawFrustum(GeometryRenderer& renderer, const glm::mat4& clipToWorld, const glm::ivec4& color)
{
    constexpr float k_width = 0.001f;

    // Bits 0, 1 and 2 of a corner number choose the sign of x, y and z in clip space, so corner 3
    // is (1, 1, -1).
    const auto drawThrough = [&](std::initializer_list<int> corners) {
        for (const int corner : corners)
        {
            const glm::vec4 point =
                clipToWorld * glm::vec4(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1, 1);
            renderer.AddVertex(glm::vec3(point) / point.w, k_width, color);
        }
        renderer.CommitLines();
    };

    // The order 0, 1, 3, 2 changes one bit at a time and so walks the rim without crossing it;
    // adding 4 reaches the same x and y on the far side.
    drawThrough({0, 1, 3, 2, 0});
    for (const int corner : {0, 1, 3, 2})
        drawThrough({corner, corner + 4});
}
} // namespace

BaseProject::BaseProject(ProjectHost* host, bool isAttached) : m_isAttached(isAttached)
{
    if (!host)
        return;

    m_services.emplace(host->ServicesFor(*this));
    m_core = m_services->core;
    CreateFeatures();
    m_services->events->Subscribe<VoiceCmd::VoiceCommandEvent>(this);
    RegisterVoiceCommands();
    // Made last: the callback may run on a worker, and the features that it draws must exist by
    // then.
    m_geometry = std::make_unique<GeometryDoubleBuffer>([this](GeometryRenderer* back) { DrawInBackground(back); });
}

BaseProject::~BaseProject()
{
    StopBackgroundDrawing();
    DestroyFeatures();
    // The movie belongs to the loaded project; what is stored of it stays.
    if (m_services && !m_isAttached)
        m_services->host->ResetUserKeyFrames();
}

void BaseProject::RegisterVoiceCommands()
{
    VoiceCmd::VoiceCommandManager* voice = m_services->host->GetVoiceCommands();
    if (!voice)
        return;
    m_vcmdGrammarRule = std::make_shared<VoiceCmd::GrammarRule>(VoiceCmd::GrammarRule::Alternatives, false);
    voice->GetRuleSets()->AddRule(VoiceCmd::DenseVoxelViewer, m_vcmdGrammarRule);
    voice->SetRuleWords(VoiceCmd::DenseVoxelViewer, *m_vcmdGrammarRule, k_toggleVoiceCommand, {"annotation", "room"});
}

void BaseProject::StopBackgroundDrawing()
{
    if (m_geometry)
        m_geometry->Stop();
}

VoxelProject* BaseProject::ToVoxelProject(BaseProject* project)
{
    return project ? project->ToVoxelProject() : nullptr;
}

// A project without a volume

bool BaseProject::IsOpen() const { return false; }

ProjectIO::Project BaseProject::GetProjectFile() const { return {}; }

OctreeDriver* BaseProject::GetOctree() const { return nullptr; }

RenderSchemes* BaseProject::GetRenderSchemes() const { return nullptr; }

std::weak_ptr<DenseVoxelRenderer> BaseProject::GetDVR() const { return {}; }

std::shared_ptr<MeshSet> BaseProject::GetMeshSetPtr() const { return nullptr; }

int BaseProject::GetFrameCount() const { return 0; }

int BaseProject::GetCurrentFrameId() const { return -1; }

SparseVoxelProject* BaseProject::ToSparseVoxelProject(BaseProject* project)
{
    return project ? project->ToSparseVoxelProject() : nullptr;
}

void BaseProject::SetCutPlaneObject(const glm::vec4&, bool) {}

void BaseProject::SetSlab(const glm::vec4&, const glm::vec4&, bool) {}

GeometryRenderer* BaseProject::GetGrFront() const { return m_geometry ? m_geometry->GetFront() : nullptr; }

void BaseProject::Update(float seconds)
{
    m_fadeTimeMs += int(seconds * 1000);
    Spin(seconds);

    // Comes before anything is drawn, since the front renderer may be another one afterwards.
    m_geometry->BeginFrame();
    DrawBoundingBox();
    // Once a frame, by the loaded project only.
    if (!m_isAttached)
        m_services->host->UpdateKeyFrames(seconds);
    UpdateFeatures(seconds);

    if (m_transformation->SetMirrorMode(m_services->world->Values().isMirrorModeEnabled))
        m_isTransformationDirty = true;
    RenderFrustum();
}

void BaseProject::Spin(float seconds)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!m_rotates[axis])
            continue;

        // Read again for each axis, so that turns about several axes add up.
        const glm::mat4 placement = m_transformation->GetTransform();
        // The rotation stands on the left, so it turns about the room's axis and not the project's
        // own. That also swings the position around the room's origin, which is why the old
        // translation column is put back afterwards. At 0.02 s a step is -0.01 radians.
        glm::mat4 turned = glm::rotate(glm::mat4(1), k_spinRadiansPerSecond * seconds, glm::mat3(1)[axis]) * placement;
        turned[3] = placement[3];
        m_transformation->SetTransform(turned);
        m_isTransformationDirty = true;
    }
}

void BaseProject::ResetPositionInRoom()
{
    // Any one of the default setters turns this on; values that were not given stay at position 0,
    // no rotation and scale 1.
    if (m_hasDefaultPlacement)
    {
        m_transformation->SetPosition(m_defaultPosition);
        m_transformation->SetRotation(glm::mat4_cast(m_defaultRotation));
        m_transformation->SetScale(m_defaultScale.x);
    }
    else
    {
        m_transformation->FitToBounds();
        if (m_isAttached)
            m_transformation->SetPosition(m_transformation->GetPosition() + k_attachedOffset);
    }

    if (m_services && m_services->world->Values().isMirrorModeEnabled)
        m_services->host->MoveToFrontOfChair(*m_transformation);
    else
        m_transformation->SetReferenceTransform(glm::mat4(1));
    m_isTransformationDirty = true;
}

void BaseProject::SetProjectDefaultPosition(const glm::vec3& position)
{
    m_defaultPosition = position;
    m_hasDefaultPlacement = true;
}

void BaseProject::SetProjectDefaultRotation(const glm::quat& rotation)
{
    m_defaultRotation = rotation;
    m_hasDefaultPlacement = true;
}

void BaseProject::SetProjectDefaultScale(float scale) { SetProjectDefaultScale(glm::vec3(scale)); }

void BaseProject::SetProjectDefaultScale(const glm::vec3& scale)
{
    m_defaultScale = scale;
    m_hasDefaultPlacement = true;
}

void BaseProject::SetBoundingBoxEnabled(bool enabled, glm::ivec4 color)
{
    // Leaves the colour alone too, since the fade keeps its alpha there. Switching the box on does
    // end a fade, and the new colour brings its own alpha.
    if (m_boxState == BoxState::Fading && !enabled)
        return;

    m_boxState = enabled ? BoxState::Shown : BoxState::Hidden;
    m_boundingBoxColor = color;
}

void BaseProject::FadeBoundingBox()
{
    m_boxState = BoxState::Fading;
    m_fadeTimeMs = 0;
}

void BaseProject::StopFadingBoundingBox() { m_boxState = BoxState::Hidden; }

void BaseProject::DrawBoundingBox()
{
    if (m_boxState == BoxState::Hidden || !ConfigManager::GetBoolVariable("showBoundingBox"))
        return;
    if (m_services->host->IsCapturingKeyFrames())
        return;

    if (m_boxState == BoxState::Fading)
    {
        // At 5100 ms the alpha is about -5: the box is drawn once more with alpha 0 and is hidden
        // from the next frame on.
        const float alpha = FadeAlpha(m_fadeTimeMs);
        m_boundingBoxColor.a = int(std::max(alpha, 0.0f));
        if (alpha < 0)
            m_boxState = BoxState::Hidden;
    }
    m_transformation->DrawBoundingBox(GetGrFront(), m_boundingBoxColor);
}

void BaseProject::SetFrustum(const glm::vec3& position, const glm::mat4& transform)
{
    m_frustumPose = glm::translate(glm::mat4(1), position) * transform;
    m_showFrustum = true;
}

void BaseProject::RenderFrustum()
{
    if (!m_showFrustum)
        return;

    const float alpha = FadeAlpha(m_fadeTimeMs);
    m_showFrustum = alpha >= 0;
    const glm::ivec3 accent(GUILoader::GetInstance().GetColorVariable("AccentSolid") * 255.0f);
    // The inverse projection takes the clip corners into the viewpoint's space, and the pose takes
    // them on into the room. The lines go into the room's geometry, so they do not follow the
    // project.
    DrawFrustum(*m_services->host->GetRoomGeometry(), m_frustumPose * GetProjection(),
                {accent, int(std::max(alpha, 0.0f))});
}

glm::mat4 BaseProject::GetProjection() const
{
    // The near rectangle comes out 2 * 0.15 * tan(30 degrees) = 0.173 high and 0.173 * 1.777 =
    // 0.308 wide, before the pose is applied.
    return glm::inverse(glm::perspective(glm::radians(60.0f), 1.777f, 0.15f, 100.0f));
}

void BaseProject::ToggleRoom() { m_services->host->ToggleRoom(); }

void BaseProject::EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event)
{
    if (event.commandId != k_toggleVoiceCommand || event.words.size() < 2)
        return;

    // Two projects would undo each other's toggle.
    if (event.words[1] == "room" && !m_isAttached)
        ToggleRoom();
    if (event.words[1] == "annotation")
    {
        // Each manager flips its own flag, so those that differ before the command still differ
        // after it.
        GetSWCManager()->SetShowSWC(!GetSWCManager()->GetShowSWC());
        GetCountingPointManager()->SetShowCount(!GetCountingPointManager()->GetShowCount());
        GetPointTraceManager()->SetShowPoints(!GetPointTraceManager()->GetShowPoints());
    }
}
