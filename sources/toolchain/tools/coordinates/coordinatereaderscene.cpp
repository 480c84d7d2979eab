/*
 * Reads the tip once per update and uses that position for both the text and the marker,
 * converting it only for text in the object frame. Releases change the frame or the crosshair; a
 * new frame reaches the screen with the next update. Without a current project nothing is
 * rendered, and `m_texts` keeps what it last held.
 */
#include "toolchain/tools/coordinates/coordinatereaderscene.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/crosshair.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"

namespace
{
// Small enough that the heading and the three lines fit the screen, numbers of four digits included.
constexpr const char* k_style = "Smallest";
constexpr glm::vec2 k_headingPosition(10, 20), k_coordinatesPosition(10, 40);
constexpr float k_markerSize = 0.0025f;
constexpr glm::ivec4 k_markerColour(255, 0, 0, 255);
constexpr const char* k_worldUnit = "m";

const bool k_registered = ToolchainRegistry::Register<CoordinateReaderScene>("CoordinateReaderScene");
} // namespace

void CoordinateReaderScene::Init(const pugi::xml_node& component)
{
    ScreenToolScene::Init(component);
    // A scene initialised again starts in room coordinates, whatever frame was chosen before.
    m_frame = CoordinateTexts::Frame::World;
}

bool CoordinateReaderScene::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
    {
        m_frame = CoordinateTexts::Toggle(m_frame);
        return true;
    }
    if (button == Controller::Trigger)
        if (VoxelProject* project = GetCore().GetCurrentProject())
            project->GetCrosshair()->SetPosition(GetControllerTipProjectPosition(controller));
    // Moving the crosshair still reports the release as not handled, unlike switching the frame.
    return false;
}

void CoordinateReaderScene::Update(float)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    const bool inWorld = m_frame == CoordinateTexts::Frame::World;
    const std::string unit = inWorld ? k_worldUnit : project->GetProjectUnit();
    // The tip is already in room coordinates, so the world frame needs no transformation.
    const glm::vec3 coordinates = inWorld ? tip : project->GetTransformation()->WorldToLocal(tip);
    m_texts = {{{CoordinateTexts::FormatHeading(m_frame, unit), k_style, k_headingPosition},
                {CoordinateTexts::FormatCoordinates(coordinates), k_style, k_coordinatesPosition}}};
    m_screen.Render(m_texts);
    DrawTipMarker(tip);
}

void CoordinateReaderScene::DrawTipMarker(const glm::vec3& tip) const
{
    // The marker stays out of captured key frames, but the controller's screen has been rendered
    // by now.
    if (IsCapturingKeyFrames(GetCore()))
        return;
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(tip, k_markerSize, k_markerColour);
    // The point is recorded for the other users between adding and committing it, so keep these
    // three steps in order.
    GetCore().GetUserGeometrySync()->RecordPoints();
    renderer.CommitPoints();
}
