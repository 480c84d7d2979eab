#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Core;
class GUIActor;
class InteractiveCuboid;
class TabletScreen;
class Whiteboard;

namespace ZR::VR
{
class IController;
}

/// Where a hand's ray meets the tablet.
struct TabletIntersection
{
    float distance = 0;              ///< Only a positive one is a hit.
    glm::vec2 normalizedPosition{0}; ///< From about -1 to 1, rightwards and upwards.
    int kind = 0;                    ///< 9 for a hit, which no view of the display has.
    int id = 0;                      ///< The hand: 0 is the right.
};

/// A board that floats where it was put and can be carried about. It shows the current volume's histogram or
/// colocalisation, which the volume computes and hands in, or a whiteboard. Frame thread only.
class Tablet : public ZR::EventReceiver<ZR::BasicEvents::GUIAction>
{
public:
    enum Tab : int
    {
        HistogramTab,
        ColocalizationTab,
        WhiteboardTab
    };

    explicit Tablet(Core* core);
    ~Tablet() override;

    /// Throws if the layout is missing from the data archive.
    void Init(glm::ivec2 screenSize, glm::ivec2 dpi);

    bool GetIsShown() const { return m_isShown; }
    void SetIsShown(bool shown) { m_isShown = shown; }
    /// From the lower left corner, x runs right, z up and y away from the reader.
    void SetTransform(const glm::mat4& placement);
    glm::mat4 GetTransform() const;

    Tab GetActiveTab() const { return m_activeTab; }
    void SelectTab(Tab tab);

    // Results. Component or column i belongs to channel i.
    void SetHistogram(const std::vector<glm::vec4>& bins, const glm::mat4& colors);
    /// Negative for a channel that the volume lacks.
    void SetAverageIntensities(const glm::vec4& values, const glm::mat4& colors);
    void SetPorosity(float fraction);
    void SetColocalization(const glm::vec2& fractions);

    // The hands' rays.
    TabletIntersection GetIntersection(const std::shared_ptr<ZR::VR::IController>& controller) const;
    void OnTriggerDown(const TabletIntersection& hit);
    void OnPointerMove(const TabletIntersection& hit);
    void OnTriggerUp(const TabletIntersection& hit);
    /// The hand points elsewhere: it lets go of its widget and lifts its pen.
    void OnPointerLeave(int hand);
    bool IsDrawing(int hand) const { return m_drawingHand == hand; }

    void ClearWhiteboard();

    void Update(float seconds);
    /// Once a frame, before the eyes, with blending on and the depth test off.
    void RenderScreen();
    void DrawModel();

    GUIActor* GetWidgets() const { return m_document.get(); }

    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    template <class T = GUIActor>
    T& Widget(const std::string& name) const;
    template <class Event>
    void PostToWidgets(const Event& event) const;

    void ResetTabs();
    void FollowChannelCount();
    void ShowColocChannels();
    void ChooseColocChannel(int index, const std::string& argument);
    void RequestClearWhiteboard();
    void DrawStroke(glm::vec2 position);
    void KeepWhiteboardUp();
    void PlaceLaserDots();
    glm::vec2 ToGUI(glm::vec2 position) const;
    glm::ivec2 ToBoardPixel(glm::vec2 position) const;

    Core* m_core;
    std::unique_ptr<GUIActor> m_document;
    std::unique_ptr<TabletScreen> m_screen;
    std::unique_ptr<Whiteboard> m_whiteboard;
    std::shared_ptr<InteractiveCuboid> m_handle;
    std::array<std::optional<glm::vec2>, 2> m_laserPoints; ///< By hand; the screen spans -1 to 1 both ways.
    std::optional<int> m_drawingHand;
    std::optional<glm::ivec2> m_lastStrokePoint; ///< The end of the stroke being drawn, in board pixels.
    Tab m_activeTab = HistogramTab;
    int m_channelCount = -1;
    bool m_isShown = false;
};
