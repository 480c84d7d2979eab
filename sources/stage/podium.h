#pragma once

#include "stage/podiumbutton.h"
#include "stage/podiumvisibility.h"
#include "stage/rules/podiumplacement.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>

class Core;
class Preview;
class ScenePreview;

namespace ZR
{
class SceneNode;
class SceneRenderer;
class Texture;
} // namespace ZR

/// The presenter's lectern in the headset: a curved desk that stands before them with the controls for recording and
/// playing narrations, stepping slides and scripts, and showing the teleprompter, the studio camera and a row of
/// slides or scenes. Three handles beside it move the podium, the teleprompter and the studio camera; while a
/// narration is paused a play button floats by the hand. `Core` owns one; it starts hidden, in recorder mode. Nothing
/// of it is placed or drawn without a headset. Frame thread only.
class Podium : public PodiumVisibility
{
public:
    enum Mode : int
    {
        Viewer,
        Recorder
    };

    explicit Podium(Core* core);
    /// Remembers the desk's distance and height.
    ~Podium() override;

    Podium(const Podium&) = delete;
    Podium& operator=(const Podium&) = delete;

    void Update(float seconds);
    /// The desk and the buttons, into an eye.
    void Draw(ZR::SceneRenderer& renderer);

    bool GetIsVisible() const override { return m_isVisible; }
    void SetIsVisible(bool visible) override { m_isVisible = visible; }
    int GetMode() const { return m_mode; }
    /// Installs the mode's preview and shows its kind of pictures.
    void SetMode(int mode);

    /// The "Resume" button, which the application draws while a narration is paused.
    ZR::SceneNode* GetPlayButtonNode() const { return m_playButtonModel.get(); }
    Preview* GetSlidePreview() const { return m_slidePreview; }
    ScenePreview* GetScenePreview() const { return m_scenePreview.get(); }

    // The hands, in world space, as the object mover reports them every frame.
    void SetHandPosition(const glm::vec3& position) { m_handPosition = position; }
    void SetHandMatrix(const glm::mat4& matrix) { m_handMatrix = matrix; }
    void SetOtherHandPosition(const glm::vec3& position) { m_otherHandPosition = position; }
    void SetOtherHandMatrix(const glm::mat4& matrix) { m_otherHandMatrix = matrix; }

    /// For the tests: the button of that name, as the table names it.
    PodiumButton& GetButton(const std::string& name) { return *m_buttons.at(name); }
    glm::vec3 GetPosition() const { return m_position; }
    float GetDistance() const { return m_placement.distance; }
    float GetHeight() const { return m_placement.height; }
    const std::shared_ptr<InteractivePoint>& GetPodiumHandle() const { return m_podiumHandle; }
    const std::shared_ptr<InteractivePoint>& GetTeleprompterHandle() const { return m_teleprompterHandle; }
    const std::shared_ptr<InteractivePoint>& GetStudioCameraHandle() const { return m_studioCameraHandle; }
    const std::shared_ptr<InteractiveFixedPoint>& GetResumePoint() const { return m_resumePoint; }
    bool GetShowPreview() const { return m_showPreview; }

private:
    struct Labels;

    void CreateButtons();
    void UpdateResumeButton();
    void HideControls();
    void ActivateModeButtons();
    void Place(float seconds);
    void PlacePodiumHandle();
    void DrawDeskMarks() const;
    void ShowPreviewOnArc();
    void ShowNarrationStates();
    void SteerTeleprompter(float seconds);
    void SteerStudioCamera(float seconds);
    /// Keeps a handle at rest beside the desk, or moves `target` by the drag while it is held.
    void Steer(InteractivePoint& handle, float degrees, FloatingLabel& caption, float seconds,
               const std::function<void(const glm::vec3&)>& move);
    void FastForward();
    void UpdateButtons();

    // The buttons' actions.
    void Record();
    void TogglePlay();
    void Stop();
    void SwitchMode();
    void Minimize();
    void TogglePreview();
    void NextScript();
    void PreviousScript();
    void ToggleAutoScroll();

    Core* m_core;
    std::unique_ptr<ZR::SceneNode> m_buttonModel;
    PodiumButtonInstances m_instances;
    std::map<std::string, std::unique_ptr<PodiumButton>> m_buttons;
    std::shared_ptr<InteractivePoint> m_podiumHandle;
    std::shared_ptr<InteractivePoint> m_teleprompterHandle;
    std::shared_ptr<InteractivePoint> m_studioCameraHandle;
    std::shared_ptr<InteractiveFixedPoint> m_resumePoint;
    PodiumPlacement::Placement m_placement;
    glm::vec3 m_position{0};
    /// The desk's orientation, without its translation.
    glm::mat4 m_matrix{1};
    glm::vec3 m_handPosition{0};
    glm::mat4 m_handMatrix{1};
    glm::vec3 m_otherHandPosition{0};
    glm::mat4 m_otherHandMatrix{1};
    std::unique_ptr<Labels> m_labels;
    std::shared_ptr<ZR::Texture> m_previousIcon, m_nextIcon;
    bool m_showPreview = false;
    std::unique_ptr<ZR::SceneNode> m_podiumModel;
    std::unique_ptr<ZR::SceneNode> m_playButtonModel;
    int m_mode = Recorder;
    Preview* m_slidePreview;
    std::unique_ptr<ScenePreview> m_scenePreview;
    bool m_isVisible = false;
};
