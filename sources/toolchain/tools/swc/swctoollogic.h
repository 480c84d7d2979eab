#pragma once

#include "toolchain/toolcomponent.h"
#include "toolchain/tools/swc/rules/assistedpatch.h"
#include "toolchain/tools/swc/swclinking.h"
#include "zrframework/zrgl/zrfbo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BaseProject;
class SWCManager;
class SWCToolMenuHandler;
class SWCToolScene;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// What the tracing tool's trigger does.
enum class SWCToolState : int
{
    Idle,        ///< A press places a new node.
    Hovering,    ///< A node is within reach.
    Deleting,    ///< The grip is held: the trigger deletes what it touches.
    Tracing,     ///< The next press extends the segment from the current node.
    Moving,      ///< The hovered node follows the tip while the trigger is held.
    Hidden,      ///< The skeletons are hidden; a press shows them.
    EditingType, ///< The trigger paints the node type.
    Sholl,       ///< The trigger sets the Sholl origin and drags its radius.
    Linking,     ///< The helper graph is shown; a press on a helper node starts a link trace.
    LinkTracing, ///< A trace through helper nodes is being built.
};

/// Traces neuron skeletons with one hand: trigger clicks place nodes and join them into segments, and pick, move,
/// delete and retype nodes; the Sholl origin and radius are set; in linking mode the project's counting points become
/// helper nodes joined along shortest paths. The skeleton is the current project's `SWCManager`; the tool keeps only
/// the interaction. The radius of new nodes is the scene's dial, or with assisted tracing what a patch of the volume in
/// front of the controller shows. Frame thread only, apart from the linking work, which it waits for when it goes.
class SWCToolLogic : public ToolComponent
{
public:
    using State = SWCToolState;

    /// Room units per step of the radius dial.
    static constexpr float k_radiusPerStep = 0.003f;
    static constexpr float k_holdSeconds = 1.0f;

    explicit SWCToolLogic(Tool* tool);
    ~SWCToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    State GetState() const { return m_state; }
    /// Rebuilds the radial menu for the state. Does nothing while the helper graph is calculated.
    void SetState(State state);
    int GetNodeType() const { return m_nodeType; }
    void SetNodeType(int type) { m_nodeType = type; }
    bool IsCalculatingNodes() const { return m_linking.IsCalculating(); }
    /// Waits for the linking work, then drops the helper graph.
    void ClearNodes();
    /// Builds the helper graph of the current project's counting points, unless it is built since `ClearNodes`.
    void CalculateNodes();

    // The radial menu's actions.
    void ToggleLinkingMode();
    void FinishSegment();
    void ToggleShowSWCs();
    void ToggleGraph();
    void ToggleDirectLinking();
    void DeleteTrace();
    void AcceptTrace();
    void UndoTraceStep();

    /// The controller's matrix in the current project's coordinates.
    glm::mat4 GetControllerProjectMatrix(const ControllerPtr& controller) const;

    int64_t GetCurrentNode() const { return m_currentNode; }
    int64_t GetHoveredNode() const { return m_hoveredNode; }
    /// In room units; not a number while assisted tracing finds no structure.
    float GetNodeRadius() const { return m_nodeRadius; }
    glm::vec3 GetAssistedPoint() const { return m_assistedPoint; }
    bool IsPathNotFound() const { return m_linking.IsPathNotFound(); }
    const std::vector<int64_t>& GetLinkSelection() const { return m_linkSelection; }
    const SWCLinking& GetLinking() const { return m_linking; }
    /// Blocks until the path previews launched so far have ended, whose results are then in the manager.
    void WaitForPathSearches() { m_linking.WaitForSearches(); }

private:
    enum Icon
    {
        ShowIcon,
        HideIcon,
        CheckIcon,
        NextIcon,
        CrossIcon,
        SpinIcon,
        BlankIcon,
        ArrowIcon,
        CrossedArrowIcon,
        IconCount
    };

    /// The project coordinates of where the hand points, and the scales between radii.
    struct Frame
    {
        glm::vec3 tip;
        float scale;         ///< Room units per project unit.
        float skeletonScale; ///< Of the skeleton transform.
    };

    // Interaction.
    Frame GetFrame(const BaseProject& project, const SWCManager& skeleton) const;
    void PressTrigger(SWCManager& skeleton, const ControllerPtr& controller, const Frame& frame);
    void ReleaseTrigger(VoxelProject& project, SWCManager& skeleton, const ControllerPtr& controller);
    void ReleaseOverLinkTrace(SWCManager& skeleton, const ControllerPtr& controller);
    int64_t PlaceNode(SWCManager& skeleton, const Frame& frame);
    void AdoptRadius(SWCManager& skeleton, int64_t node, const Frame& frame);
    void FollowGrip();
    void UpdateHover(SWCManager& skeleton, const Frame& frame);
    void ActOnState(VoxelProject& project, SWCManager& skeleton, const Frame& frame);
    void UpdateSholl(VoxelProject& project, SWCManager& skeleton, const Frame& frame);
    void FollowCutPlane(VoxelProject& project);
    glm::vec3 GetProbe(const ControllerPtr& controller, const Frame& frame) const;
    bool IsAssisted() const;

    // The radial menu.
    void SetRadialItems(State state);
    void SetRadialItem(int item, Icon icon, const char* label, void (SWCToolLogic::*action)());
    void ClearRadialItem(int item);

    // Feedback and assisted tracing, each frame.
    void DrawFeedback(VoxelProject& project, SWCManager& skeleton, const Frame& frame);
    void DrawCursor(const VoxelProject& project, const Frame& frame);
    void DrawNodeSphere(const VoxelProject& project, SWCManager& skeleton, int64_t node, const Frame& frame);
    void AssistTracing(VoxelProject& project, const Frame& frame);
    bool ReadPatch(VoxelProject& project, const glm::mat4& sliceMatrix);
    void DrawPatch(VoxelProject& project, const Frame& frame, float side, const glm::mat4& controller);

    // Linking.
    void LaunchPathSearch(SWCManager& skeleton);
    /// `skeleton` may be null.
    void FollowCalculation(SWCManager* skeleton);
    void ShowProgress(SWCManager& skeleton);

    SWCToolScene* GetScene() const;
    SWCToolMenuHandler* GetMenu() const;

    int64_t m_currentNode = -1;
    int64_t m_hoveredNode = -1;
    float m_nodeRadius = 0.01f;
    std::vector<int64_t> m_linkSelection;
    State m_state = State::Idle;
    State m_previousState = State::Idle;
    glm::vec3 m_assistedPoint{0};
    bool m_triggerHeld = false;
    float m_holdTime = 0;
    bool m_touchpadTouched = false;
    bool m_nodesCalculated = false;
    int64_t m_lastHoveredNode = -1;
    int64_t m_linkAnchor = -1;
    ZR::FrameBuffer m_patchBuffer;
    int m_nodeType = 0;
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
    bool m_linkingMode = false;
    bool m_settingState = false;
    SWCLinking m_linking;
    AssistedPatch m_patch;
    std::vector<uint8_t> m_patchPixels;   ///< As read back, four channels.
    std::vector<uint8_t> m_channelPixels; ///< The channel that is analysed.
};
