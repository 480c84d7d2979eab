/*
 * Turns one hand's trigger, grip, touchpad and radial menu into edits of the current project's
 * skeleton: placing, joining, moving, retyping and deleting nodes, Sholl measurement, and tracing
 * along a graph of helper nodes. A state machine decides what an input means. Update finds the
 * hovered node and then acts on the state; the button handlers use the hovered node that the
 * latest Update left. SetState changes state and radial menu together, but AcceptTrace and
 * FinishSegment, which it calls itself, write the state directly. A node id of -1 means none; in
 * the linking states a hovered id names a helper node, otherwise a skeleton vertex.
 */
#include "toolchain/tools/swc/swctoollogic.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/swcmanager/skeleton/swctypes.h"
#include "foundation/swcmanager/swcmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"
#include "toolchain/tools/swc/rules/swcrules.h"
#include "toolchain/tools/swc/swctoolmenuhandler.h"
#include "toolchain/tools/swc/swctoolscene.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace
{
using Radial = RadialMenuComponent;
using State = SWCToolState;

// Must stay in the order of the Icon values, since SetRadialItem casts an Icon to an index into
// the textures loaded from this list.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr",  "checkMark.pvr",       "next_icon.pvr",       "x.pvr",
                                       "spin.pvr", "blank.pvr", "Decorator_Arrow.pvr", "Decorator_ArrowX.pvr"};
/// How far the surface of a node may be from the probe, in room units.
constexpr double k_reach = 0.01;
constexpr float k_linkPulse = 1.0f;
/// The dial step of a radius, per room unit.
constexpr float k_stepsPerRoomUnit = 333.33334f;
constexpr int k_labelDpi = 92;
constexpr float k_shollLabelSize = 0.00025f;

// The constant exists for its initialiser, which registers the component under this name while
// statics are set up, before any tool asks for it.
const bool k_registered = ToolchainRegistry::Register<SWCToolLogic>("SWCToolLogic");

// A non-null result also proves that the project is non-null, so callers test the skeleton first
// and may then dereference the project.
SWCManager* SkeletonOf(const BaseProject* project) { return project ? project->GetSWCManager() : nullptr; }

// In these two states hovering searches the helper nodes instead of the skeleton's vertices.
bool IsLinkingState(State state) { return state == State::Linking || state == State::LinkTracing; }

/// The setting of the hand: the right hand's name ends in "R", the left's in "L".
std::string HandKey(const std::string& name, bool rightHand) { return name + (rightHand ? "R" : "L"); }

void Pulse(const ControllerPtr& controller, float strength)
{
    if (controller)
        controller->SetHapticPulse(strength);
}
} // namespace

SWCToolLogic::SWCToolLogic(Tool* tool)
    : ToolComponent(tool), m_nodeType(SWCRules::FirstNodeType(SWCTypes::Configured()))
{
}

SWCToolLogic::~SWCToolLogic()
{
    // The calculation is stopped first and the searches are then waited for, so that none still
    // runs when m_linking is destroyed.
    m_linking.StopCalculation();
    m_linking.WaitForSearches();
}

void SWCToolLogic::Init(const pugi::xml_node&)
{
    m_patchBuffer.Create(AssistedPatch::k_size, AssistedPatch::k_size, false, true, true, false);
    LoadIcons(m_icons, k_iconFiles);
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetLabel(Radial::Centre, "Cancel");
    // Comes after LoadIcons because SetState fills the radial menu from m_icons. Assigning m_state
    // alone would leave the menu, the label variant and the check boxes unset.
    SetState(State::Idle);
}

SWCToolScene* SWCToolLogic::GetScene() const { return m_tool->GetComponent<SWCToolScene>(); }

SWCToolMenuHandler* SWCToolLogic::GetMenu() const { return m_tool->GetComponent<SWCToolMenuHandler>(); }

bool SWCToolLogic::IsAssisted() const
{
    // The setting is read at each call, so a change made in the menu counts from the next frame or
    // press. For the right hand the key is "assistedTracingCh.R".
    return ConfigManager::GetIntVariable(HandKey("assistedTracingCh.", m_tool->IsRightHand()).c_str()) != 0;
}

SWCToolLogic::Frame SWCToolLogic::GetFrame(const BaseProject& project, const SWCManager& skeleton) const
{
    // Each component is 1/√3, which makes the diagonal one unit long. With w = 0 the translation
    // drops out, so the transformed length is the skeleton's scale: a uniform scale of 2 gives
    // three components of about 1.155 and a length of 2.
    constexpr float k_diagonal = 0.57735026f;
    const glm::vec4 diagonal = skeleton.GetTransform() * glm::vec4(k_diagonal, k_diagonal, k_diagonal, 0);
    return {GetControllerTipProjectPosition(m_tool->GetController()), project.GetTransformation()->GetScale(),
            glm::length(glm::vec3(diagonal))};
}

glm::mat4 SWCToolLogic::GetControllerProjectMatrix(const ControllerPtr& controller) const
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (!controller || !project || !project->GetTransformation())
        return glm::mat4(1);
    // The matrices apply from right to left: the controller's own pose, then the VR world
    // transform, then the inverse that leads into the project's frame. Without a controller or a
    // placed project the result is the identity.
    const glm::mat4 world = GetCore().GetVRWorldTransform()->TransformMatrix(controller->transform);
    return project->GetTransformation()->GetInverseCorrectedTransform() * world;
}

// Buttons

bool SWCToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    SWCManager* skeleton = SkeletonOf(project);
    if (!skeleton || !project->GetTransformation())
        return true;
    if (button != Controller::Trigger)
        return false;
    m_triggerHeld = true;
    // The hold is timed from this press; Update adds the frame times while m_triggerHeld is set.
    m_holdTime = 0;
    PressTrigger(*skeleton, controller, GetFrame(*project, *skeleton));
    return false;
}

bool SWCToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    SWCManager* skeleton = SkeletonOf(project);
    if (!skeleton || button != Controller::Trigger)
        return false;
    m_triggerHeld = false;
    // The Tracing case of ActOnState tests the hold time without looking at the trigger, so the
    // time is cleared together with the flag.
    m_holdTime = 0;
    ReleaseTrigger(*project, *skeleton, controller);
    return true;
}

bool SWCToolLogic::OnButtonTouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // While the touchpad is touched, UpdateHover reports no hovered node, even with the probe
    // inside one.
    if (button == Controller::Touchpad)
        m_touchpadTouched = true;
    return false;
}

bool SWCToolLogic::OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
        m_touchpadTouched = false;
    return false;
}

void SWCToolLogic::OnPutAway()
{
    // The inputs are cleared as if everything had been let go, and a move in progress ends, so no
    // node goes on following the tip when the tool is taken out again.
    m_triggerHeld = false;
    m_holdTime = 0;
    m_touchpadTouched = false;
    if (m_state == State::Moving)
        SetState(State::Idle);
}

int64_t SWCToolLogic::PlaceNode(SWCManager& skeleton, const Frame& frame)
{
    const glm::vec3 place = IsAssisted() ? m_assistedPoint : frame.tip;
    // The dial's radius is in room units and the skeleton stores its own, so both scales are
    // divided out: 0.006 with a project scale of 0.001 and a skeleton scale of 2 is stored as 3.
    return skeleton.InsertPoint(place, m_nodeRadius / (frame.scale * frame.skeletonScale), m_nodeType);
}

/// The dial takes the picked node's radius, which `Update` reads back once the dial reports it.
void SWCToolLogic::AdoptRadius(SWCManager& skeleton, int64_t node, const Frame& frame)
{
    // With the radius locked, picking a node leaves the dial alone, and new nodes keep the radius
    // chosen before.
    if (ConfigManager::GetBoolVariable(HandKey("lockRadius", m_tool->IsRightHand()).c_str()))
        return;
    // This reverses the conversion in PlaceNode and then truncates to a whole step: a stored
    // radius of 4 with scales 0.001 and 2 is 0.008 room units, about 2.67 steps, so the dial goes
    // to 2.
    if (SWCToolScene* scene = GetScene())
        scene->SetRadiusStep(
            int(frame.scale * (skeleton.GetVertex(node, true).radius * frame.skeletonScale) * k_stepsPerRoomUnit));
}

void SWCToolLogic::PressTrigger(SWCManager& skeleton, const ControllerPtr& controller, const Frame& frame)
{
    // A radius that is not finite blocks new nodes and the start of a link trace; picking or
    // joining existing nodes still works.
    const bool canPlace = std::isfinite(m_nodeRadius);
    const bool hovering = m_hoveredNode != -1;
    switch (m_state)
    {
    case State::Idle:
        if (!canPlace)
            break;
        // The first node of a segment gets no edge. Later presses while tracing join their node to
        // m_currentNode, so it must name the segment's end from here on.
        m_currentNode = PlaceNode(skeleton, frame);
        SetState(State::Tracing);
        break;
    case State::Hovering:
        if (!hovering)
            break;
        m_currentNode = m_hoveredNode;
        SetState(State::Tracing);
        AdoptRadius(skeleton, m_currentNode, frame);
        break;
    case State::Tracing:
        if (hovering)
        {
            // Pressing on an existing node joins the segment to it without placing another, and
            // the segment goes on from there.
            skeleton.InsertEdge(m_hoveredNode, m_currentNode);
            m_currentNode = m_hoveredNode;
            AdoptRadius(skeleton, m_currentNode, frame);
        }
        else if (canPlace)
        {
            const int64_t placed = PlaceNode(skeleton, frame);
            skeleton.InsertEdge(placed, m_currentNode);
            m_currentNode = placed;
        }
        break;
    case State::Moving:
        SetState(State::Hovering);
        break;
    case State::Hidden:
        skeleton.SetShowSWC(true);
        m_currentNode = -1;
        // m_linkingMode outlives the Hidden state, so the tool returns to the mode in which the
        // skeleton was hidden.
        SetState(m_linkingMode ? State::Linking : State::Idle);
        break;
    case State::Sholl:
        // A press on a node only sets the origin. The drag that follows sets the radius in
        // UpdateSholl, and the release runs the analysis.
        if (hovering)
            skeleton.SetShollOrigin(m_hoveredNode);
        break;
    case State::Linking:
        if (!canPlace || !hovering)
            break;
        Pulse(controller, k_linkPulse);
        m_currentNode = m_hoveredNode;
        m_linkSelection = {m_currentNode};
        SetState(State::LinkTracing);
        // SetState resets the anchor to -1, so it has to be assigned afterwards.
        m_linkAnchor = m_currentNode;
        break;
    // A press by itself does nothing in these states: deleting and retyping happen in ActOnState
    // while the trigger is held, and a link trace advances on release.
    case State::Deleting:
    case State::EditingType:
    case State::LinkTracing:
        break;
    }
}

void SWCToolLogic::ReleaseTrigger(VoxelProject& project, SWCManager& skeleton, const ControllerPtr& controller)
{
    switch (m_state)
    {
    case State::Moving:
        SetState(State::Idle);
        break;
    case State::Sholl:
        skeleton.ComputeShollAnalysis(project.GetProjectFile().GetVoxelUnit(), GetCore().GetCaptureManager());
        break;
    case State::LinkTracing:
        ReleaseOverLinkTrace(skeleton, controller);
        break;
    default:
        break;
    }
}

/// Over empty space, or over a node of the trace again, the trace is finished; over a new node it goes on to it.
void SWCToolLogic::ReleaseOverLinkTrace(SWCManager& skeleton, const ControllerPtr& controller)
{
    if (m_hoveredNode == -1)
    {
        skeleton.TempTracingToSWC(m_nodeType);
        return SetState(State::Linking);
    }
    Pulse(controller, k_linkPulse);
    m_currentNode = m_hoveredNode;
    if (std::ranges::find(m_linkSelection, m_currentNode) == m_linkSelection.end())
    {
        m_linkSelection.push_back(m_currentNode);
        // UndoTraceStep can empty the selection during a trace. A node added to an empty one has
        // nothing to be joined to, so a path needs at least two: {4} released over 7 becomes {4,
        // 7} and is computed.
        if (m_linkSelection.size() >= 2)
            skeleton.ComputeShortestPath(m_linkSelection, false);
        return;
    }
    // The release of the press that began the trace arrives here, still over the start node and
    // with that node alone in the selection. Without this test the trace would end as soon as it
    // began.
    if (m_linkSelection.size() == 1)
        return;
    skeleton.TempTracingToSWC(m_nodeType);
    SetState(State::Linking);
}

// Each frame

void SWCToolLogic::Update(float seconds)
{
    // Runs before UpdateHover so that, in the frame where Deleting begins, the hovered id is
    // looked up again among the skeleton's vertices. A helper node's id left from linking would
    // otherwise reach DeletePoint.
    FollowGrip();
    if (m_triggerHeld)
        m_holdTime += seconds;
    VoxelProject* project = GetCore().GetCurrentProject();
    SWCManager* skeleton = SkeletonOf(project);
    // Stands before the early return and accepts a null skeleton, so the progress bar goes and the
    // menu's controls come back even if the project has been closed meanwhile.
    FollowCalculation(skeleton);
    if (!skeleton || !project->GetTransformation() || !m_tool->GetController())
        return;

    if (const SWCToolScene* scene = GetScene())
        m_nodeRadius = float(scene->GetRadiusStep()) * k_radiusPerStep;
    const Frame frame = GetFrame(*project, *skeleton);
    UpdateHover(*skeleton, frame);
    DrawFeedback(*project, *skeleton, frame);
    ActOnState(*project, *skeleton, frame);
    // Must follow ActOnState: UpdateHover and the LinkTracing case compare the two ids to notice
    // that the probe has reached another node.
    m_lastHoveredNode = m_hoveredNode;
    FollowCutPlane(*project);
}

void SWCToolLogic::FollowGrip()
{
    const ControllerPtr& controller = m_tool->GetController();
    const bool gripped = controller && Hands::IsPressed(*controller, Controller::Grip);
    // The test against Deleting matters: entering that state again in each gripped frame would
    // overwrite m_previousState with Deleting, and letting go would lead nowhere.
    if (gripped && m_state != State::Deleting)
        SetState(State::Deleting);
    else if (!gripped && m_state == State::Deleting)
        SetState(m_previousState);
}

/// With assisted tracing the probe is the middle of the patch in front of the tip.
glm::vec3 SWCToolLogic::GetProbe(const ControllerPtr& controller, const Frame& frame) const
{
    if (!IsAssisted())
        return frame.tip;
    const float side = ConfigManager::GetFloatVariable(HandKey("patchSize", m_tool->IsRightHand()).c_str());
    // Column 2 is the controller's z axis in the project's frame with its length kept, so the
    // offset needs no further scaling. A patch side of 0.2 moves the probe by 0.05 of that axis,
    // towards negative z.
    return frame.tip - 0.25f * side * glm::vec3(GetControllerProjectMatrix(controller)[2]);
}

void SWCToolLogic::UpdateHover(SWCManager& skeleton, const Frame& frame)
{
    const bool helpers = IsLinkingState(m_state);
    const glm::vec3 probe = GetProbe(m_tool->GetController(), frame);
    // An empty list has no nearest point, though the manager answers with one at the origin.
    const bool hasPoints = helpers ? skeleton.GetHelperNodeCount() > 0 : !skeleton.GetGraph().vertices.empty();
    const SWCManager::NearestPoint nearest = skeleton.GetNearestPoint(probe, !helpers);
    // The gap is measured from the node's surface and is negative inside it. With a scale of
    // 0.001, a distance of 12 and a radius of 4 the gap is 0.008, which is within reach; with a
    // radius of 1 it is 0.011, which is not.
    const double gap = (double(glm::distance(nearest.position, probe)) - double(nearest.radius)) * frame.scale;
    if (!hasPoints || gap >= k_reach || m_touchpadTouched)
    {
        // The preview is dropped once, in the frame where the probe leaves a node, not in each
        // frame over empty space.
        if (m_hoveredNode != -1)
            skeleton.ClearOnTheFlyTrace();
        m_hoveredNode = -1;
        skeleton.SetHoveredNode(false, glm::vec3(0));
        m_linking.ClearPathNotFound();
        return;
    }
    m_hoveredNode = nearest.id;
    skeleton.SetHoveredNode(true, nearest.position);
    // One pulse for each node reached; without the comparison the controller would vibrate for as
    // long as the probe stayed there.
    if (m_state == State::Linking && m_hoveredNode != m_lastHoveredNode)
        Pulse(m_tool->GetController(), k_linkPulse);
}

void SWCToolLogic::ActOnState(VoxelProject& project, SWCManager& skeleton, const Frame& frame)
{
    const bool hovering = m_hoveredNode != -1;
    switch (m_state)
    {
    case State::Idle:
        if (!m_triggerHeld && hovering)
            SetState(State::Hovering);
        break;
    case State::Hovering:
        // A new press in Hovering switches to Tracing at once, so a full hold arrives here from
        // the Tracing case, which hands over without resetting the time. One frame later the node
        // under the probe starts to move.
        if (m_triggerHeld && m_holdTime >= k_holdSeconds)
            SetState(State::Moving);
        else if (!m_triggerHeld && !hovering)
            SetState(State::Idle);
        break;
    case State::Deleting:
        // Runs in each frame of the hold, so dragging with the trigger down deletes one node after
        // another as the probe reaches them.
        if (m_triggerHeld && hovering)
            skeleton.DeletePoint(m_hoveredNode);
        break;
    case State::Tracing:
        // A press held for a second ends the segment, and the node just placed starts to follow the tip.
        if (m_holdTime >= k_holdSeconds)
        {
            m_currentNode = -1;
            SetState(State::Hovering);
        }
        break;
    case State::Moving:
        if (m_triggerHeld && hovering)
            skeleton.UpdatePosition(m_hoveredNode, frame.tip);
        break;
    case State::EditingType:
        if (m_triggerHeld && hovering)
            skeleton.UpdateType(m_hoveredNode, m_nodeType);
        break;
    case State::Sholl:
        UpdateSholl(project, skeleton, frame);
        break;
    case State::LinkTracing:
        // A search starts only when the hovered node changes, not in each frame. A change to -1
        // counts too: LaunchPathSearch then just clears the old preview.
        if (m_hoveredNode != m_lastHoveredNode)
            LaunchPathSearch(skeleton);
        break;
    case State::Hidden:
    case State::Linking:
        break;
    }
}

/// While the trigger drags from the origin the Sholl radius snaps to the interval, labelled at the tip.
void SWCToolLogic::UpdateSholl(VoxelProject& project, SWCManager& skeleton, const Frame& frame)
{
    const SWCP::Vertex origin = skeleton.GetShollOrigin();
    const ControllerPtr& controller = m_tool->GetController();
    // An origin with radius 0 is taken as no origin, so nothing is measured or labelled until a
    // node has been picked.
    if (origin.radius == 0 || !Hands::IsPressed(*controller, Controller::Trigger) || !m_triggerHeld)
        return;

    // The origin is stored in the skeleton's frame, so the distance is measured there.
    const glm::vec3 tip(glm::inverse(skeleton.GetTransform()) * glm::vec4(frame.tip, 1));
    const float distance = glm::distance(glm::vec3(float(origin.x), float(origin.y), float(origin.z)), tip);
    const int radius = SWCRules::SnapShollRadius(distance, ConfigManager::GetIntVariable("shollRadiusInterval"));
    // A drag that snaps to 0 leaves the stored radius as it was.
    if (radius > 0)
        skeleton.SetShollRadius(float(radius));

    LabelTextureFactory* labels = GetCore().GetLabelTextureFactory();
    if (!labels)
        return;
    const std::string unit = project.GetProjectFile().GetVoxelUnit();
    const std::string text = ZR::Format("%d %s", radius, unit.empty() ? "units" : unit.c_str());
    TextEngine& textEngine = TextEngine::GetInstance();
    textEngine.SetDPI(k_labelDpi, k_labelDpi);
    const int style = textEngine.GetFontStyleIndex("Large");
    const glm::ivec4 white(255);
    const glm::ivec2 size = textEngine.GetTextSize(text, white, style);
    const std::shared_ptr<ZR::Texture> texture = labels->GetTexture(text, white, glm::vec4(0), style, size, false);
    GeometryRenderer& front = *project.GetGrFront();
    front.AddVertex(frame.tip, k_shollLabelSize, glm::ivec4(0, 0, 0, 255));
    front.SetTexture(texture, size / 2);
    front.CommitBillboards();
}

/// With the hand's "swcCut" set, the current project, and the one bound to it, are cut by the plane of the controller.
void SWCToolLogic::FollowCutPlane(VoxelProject& project)
{
    if (!ConfigManager::GetBoolVariable(HandKey("swcCut", m_tool->IsRightHand()).c_str()))
        return;
    const glm::mat4 pose = GetCore().GetVRWorldTransform()->TransformMatrix(m_tool->GetController()->transform);
    const glm::vec3 origin = GetCore().GetVRWorldTransform()->TransformPoint(m_tool->GetController()->position);
    const ITransformation& placement = *project.GetTransformation();
    const CutPlaneGeometry::ProjectFrame frame{placement.GetInverseTransform(),
                                               placement.GetInverseCorrectedTransform(), placement.GetRotation(),
                                               placement.GetCorrection(), placement.GetScale()};
    // Column 1 of the pose is the controller's y axis; its reverse gives the plane its direction,
    // and the controller's position is the point it is built from. Both are in world space, and
    // the frame above carries the placement needed to convert them.
    const glm::vec4 plane = CutPlaneGeometry::HandPlane(frame, origin, -glm::vec3(pose[1]), false);
    project.SetCutPlaneObject(plane, false);
    if (GetCore().HasBoundProject())
        GetCore().GetAttachedProject()->SetCutPlaneObject(plane, false);
}

// States

void SWCToolLogic::SetState(State state)
{
    // Not while the helper graph is calculated, nor from within itself.
    if (m_settingState || m_linking.IsCalculating())
        return;
    m_settingState = true;
    if (state == State::Linking)
    {
        m_linkingMode = true;
        // Returns at once if the nodes are known already. Otherwise it starts the calculation, and
        // further changes of state are refused until that ends; this one still completes, having
        // passed the test above.
        CalculateNodes();
    }
    else if (state == State::Deleting)
    {
        // Both helpers change m_state before it is saved as the previous state below, and that
        // decides where letting go of the grip leads. From LinkTracing the trace is accepted and
        // the tool returns to Linking; from Tracing the segment is finished and it returns to
        // Hovering, not to the old segment.
        if (m_state == State::LinkTracing)
            AcceptTrace();
        else
            FinishSegment();
    }
    // Has to follow CalculateNodes, which switches the graph's edges on: the Linking menu reads
    // that flag to choose between "Hide Graph" and "Show Graph". The new state is passed along
    // because m_state still holds the old one.
    SetRadialItems(state);
    m_linkAnchor = -1;
    m_previousState = m_state;
    m_state = state;
    m_tool->SetLabelVariant(int(state));
    if (SWCToolMenuHandler* menu = GetMenu())
        menu->RefreshCheckBoxes();
    m_settingState = false;
}

void SWCToolLogic::SetRadialItem(int item, Icon icon, const char* label, void (SWCToolLogic::*action)())
{
    // The action captures this component's address, so the item must not be triggered after the
    // component is gone.
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetItem(item, m_icons[size_t(icon)], label, [this, action] { (this->*action)(); });
}

void SWCToolLogic::ClearRadialItem(int item)
{
    // The empty action also displaces the one that an earlier state had put on this item.
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetItem(item, m_icons[BlankIcon], "", {});
}

void SWCToolLogic::SetRadialItems(State state)
{
    const SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    // The switch also maintains m_linkingMode: LinkTracing sets it and the default group, with
    // Sholl and type editing, clears it. Hidden and Deleting leave it untouched, which is how the
    // tool finds its way back to linking afterwards.
    switch (state)
    {
    case State::Linking: {
        const bool shown = skeleton && skeleton->GetVisualizeAllHelperGraphEdges();
        SetRadialItem(Radial::Up, shown ? HideIcon : ShowIcon, shown ? "Hide Graph" : "Show Graph",
                      &SWCToolLogic::ToggleGraph);
        SetRadialItem(Radial::Left, NextIcon, "Disable Linking Mode", &SWCToolLogic::ToggleLinkingMode);
        ClearRadialItem(Radial::Right);
        break;
    }
    case State::LinkTracing: {
        m_linkingMode = true;
        const bool direct = skeleton && skeleton->GetIsDirectLinkingEnabled();
        SetRadialItem(Radial::Up, direct ? CrossedArrowIcon : ArrowIcon,
                      direct ? "Disable Direct Linking" : "Enable Direct Linking", &SWCToolLogic::ToggleDirectLinking);
        SetRadialItem(Radial::Down, SpinIcon, "Undo Trace Step", &SWCToolLogic::UndoTraceStep);
        SetRadialItem(Radial::Left, CrossIcon, "Delete Current Trace ", &SWCToolLogic::DeleteTrace);
        SetRadialItem(Radial::Right, CheckIcon, "Accept Current Trace", &SWCToolLogic::AcceptTrace);
        break;
    }
    case State::Hidden:
        SetRadialItem(Radial::Up, ShowIcon, "Show SWCs", &SWCToolLogic::ToggleShowSWCs);
        ClearRadialItem(Radial::Down);
        ClearRadialItem(Radial::Left);
        ClearRadialItem(Radial::Right);
        break;
    case State::Deleting:
        ClearRadialItem(Radial::Up);
        ClearRadialItem(Radial::Left);
        ClearRadialItem(Radial::Right);
        break;
    default:
        m_linkingMode = false;
        SetRadialItem(Radial::Up, HideIcon, "Hide SWCs", &SWCToolLogic::ToggleShowSWCs);
        SetRadialItem(Radial::Left, NextIcon, "Enable Linking Mode", &SWCToolLogic::ToggleLinkingMode);
        SetRadialItem(Radial::Right, CheckIcon, "Finish Current Segment", &SWCToolLogic::FinishSegment);
        break;
    }
}

// The radial menu's actions

void SWCToolLogic::ToggleLinkingMode() { SetState(m_state == State::Linking ? State::Idle : State::Linking); }

void SWCToolLogic::FinishSegment()
{
    if (SWCManager* skeleton = SkeletonOf(GetCore().GetProject()))
        skeleton->SetShollRadius(0);
    m_currentNode = -1;
    // Written directly because SetState calls this on the way to Deleting and would ignore a
    // nested call. If nothing is hovered and the trigger is up, the next ActOnState goes on to
    // Idle.
    if (m_state != State::EditingType && m_state != State::Sholl && m_state != State::Linking)
        m_state = State::Hovering;
}

void SWCToolLogic::ToggleShowSWCs()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    if (!skeleton)
        return;
    const bool show = !skeleton->GetShowSWC();
    skeleton->SetShowSWC(show);
    // The bound project is given the same value instead of toggling its own, so the two agree
    // afterwards even if they differed before.
    if (GetCore().HasBoundProject())
        if (SWCManager* bound = SkeletonOf(GetCore().GetAttachedProject()))
            bound->SetShowSWC(show);
    if (!show)
    {
        // A trace in progress is turned into skeleton nodes before hiding, since the menu of the
        // Hidden state offers no way to accept it.
        if (m_state == State::LinkTracing)
            skeleton->TempTracingToSWC(m_nodeType);
        SetState(State::Hidden);
    }
    else
        SetState(m_linkingMode ? State::Linking : State::Idle);
    m_currentNode = -1;
}

void SWCToolLogic::ToggleGraph()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    // This is the new value, not the current one. The label names what the next press will do, so
    // a graph that has just been shown gets "Hide Graph".
    const bool shown = skeleton && !skeleton->GetVisualizeAllHelperGraphEdges();
    if (skeleton)
        skeleton->SetVisualizeAllHelperGraphEdges(shown);
    SetRadialItem(Radial::Up, shown ? HideIcon : ShowIcon, shown ? "Hide Graph" : "Show Graph",
                  &SWCToolLogic::ToggleGraph);
}

void SWCToolLogic::ToggleDirectLinking()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    if (!skeleton)
        return;
    const bool direct = !skeleton->GetIsDirectLinkingEnabled();
    skeleton->SetIsDirectLinkingEnabled(direct);
    SetRadialItem(Radial::Up, direct ? CrossedArrowIcon : ArrowIcon,
                  direct ? "Disable Direct Linking" : "Enable Direct Linking", &SWCToolLogic::ToggleDirectLinking);
}

void SWCToolLogic::DeleteTrace()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    if (!skeleton)
        return;
    // The selection may keep its old ids, because the press that starts the next trace assigns a
    // new one.
    skeleton->ClearTempTrace();
    SetState(State::Linking);
}

/// Keeps the radial menu of the link trace until the next change of state.
void SWCToolLogic::AcceptTrace()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    if (!skeleton)
        return;
    skeleton->TempTracingToSWC(m_nodeType);
    // Assigned directly because SetState calls this when the grip interrupts a trace, and a nested
    // SetState would return without effect.
    m_state = State::Linking;
}

void SWCToolLogic::UndoTraceStep()
{
    SWCManager* skeleton = SkeletonOf(GetCore().GetCurrentProject());
    if (!skeleton)
        return;
    skeleton->UndoTempTrace();
    // The selection loses its last node along with the trace's last step, so the two stay in line:
    // {4, 7, 9} becomes {4, 7}, and the next preview starts from 7.
    if (!m_linkSelection.empty())
        m_linkSelection.pop_back();
    // With the last step undone there is no trace left to extend, so the tool goes back to waiting
    // for a start node.
    if (skeleton->IsTempTraceEmpty())
        SetState(State::Linking);
}
