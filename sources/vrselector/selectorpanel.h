#pragma once

#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrscreenbuffersizes.h"

#include <cstdint>
#include <memory>
#include <string>

class GUIActor;

namespace ZR
{
class EventManager;
class Texture;
} // namespace ZR

/// What the panel shows of the selector: no headset, the choice between headsets, or a headset in use.
enum class HeadsetChoice : uint8_t
{
    Off,
    Choosing,
    InUse
};

/// The widgets of "VRSelector.xml". They post their actions in the desktop group, but hear of the pointer only through
/// this class, so that menus on the same events cannot press them. A widget that the file lacks is passed over.
class SelectorPanel
{
public:
    SelectorPanel();
    ~SelectorPanel();

    void Load(ZR::EventManager* events);
    void Update(const ZR::ScreenBufferSizes& sizes, glm::vec2 pointsPerPixel, float seconds);
    void Draw();

    /// In GUI units.
    void MovePointer(glm::vec2 position);
    void SetPointerPressed(bool pressed);

    /// While hidden it takes no clicks.
    void SetVisible(bool visible);
    bool IsVisible() const;
    void ShowState(HeadsetChoice choice, bool splitEye);
    void SetMuted(bool muted);
    void SetFullscreen(bool fullscreen);

    void ShowMessage(const std::string& text);
    void ShowError(const std::string& text);
    /// Clears whichever message is showing by then.
    void ClearMessageAfter(float seconds) { m_messageSeconds = seconds; }
    const std::string& GetMessage() const { return m_message; }

    /// Null if there is none of that name.
    GUIActor* FindWidget(const std::string& name) const;

private:
    void SetMessage(const std::string& text, glm::ivec4 color);
    void SetLook(const char* widget, bool visible, const glm::vec4& color, bool checked = false);
    template <class Event>
    void Forward(const Event& event);

    std::unique_ptr<GUIActor> m_root;
    std::shared_ptr<ZR::Texture> m_iconOff, m_iconOn, m_iconNotSelected;
    GUIViewport m_viewport;
    std::string m_message;
    float m_messageSeconds = 0;
};
