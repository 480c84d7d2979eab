#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class GUIActor;

namespace ZR
{
class Texture;
}

/// Up to four items around the controller's tip, which the tool's other components fill in. The touchpad opens it; the
/// tip or the thumb selects; releasing the touchpad or the trigger chooses.
///
/// A touchpad press only asks for the menu: the toolchain opens it with `OpenIfRequested` once every component has been
/// offered the press, so that a component may set its items in its own press. A touchpad release that ends no menu of
/// this component's goes on to the components below it.
class RadialMenuComponent : public ToolComponent
{
public:
    /// The values are sent to peers.
    enum Section : int
    {
        Up,
        Down,
        Left,
        Right,
        Centre,
        None
    };

    enum CallbackKind : int
    {
        Entered,
        Exited,
        Activated,
        Held ///< Each frame while selected.
    };

    static constexpr std::array<const char*, None> k_labelSuffixes{"_up", "_down", "_left", "_right", "_center"};
    static Section SectionFromLabelSuffix(const std::string& suffix);

    explicit RadialMenuComponent(Tool* tool);
    ~RadialMenuComponent() override;

    void SetLabel(int section, const std::string& text) { m_labels[section] = text; }
    std::string GetLabel(int section) const;
    /// Null for none.
    void SetIcon(int section, std::shared_ptr<ZR::Texture> icon);
    /// An empty function removes the callback. A section is offered while it has any.
    void SetCallback(int section, int kind, std::function<void()> callback);
    /// An item with its icon and label that runs `onActivated` when chosen.
    void SetItem(int section, std::shared_ptr<ZR::Texture> icon, const std::string& label,
                 std::function<void()> onActivated);

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// Opens the menu if the last touchpad press asked for it and there are items to show.
    void OpenIfRequested();
    /// Hides the menu without choosing an item.
    void Close();
    /// Hands this menu to the menu state machine again as the radial menu of that hand.
    void ShowForHand(bool rightHand);

private:
    bool IsOpen() const;
    bool IsPointingMode() const;
    bool IsTeleportGesture() const;
    bool IsActive(int section) const { return m_activeSections >> section & 1; }

    void Open();
    void Activate();
    void PlaceMenu();
    void UpdateActiveSections();
    void UpdateOpenMenu(float seconds);
    glm::vec3 GetPointTowards(int section, float distance) const;
    Section GetSectionAt(const glm::vec3& tip) const;
    Section GetSectionOfThumb() const;
    void DrawGuides(const glm::vec3& tip, float seconds) const;
    void Select(Section section);
    void ShowSelection(Section section);
    void Run(CallbackKind kind, Section section) const;
    void Share() const;

    std::map<std::pair<int, int>, std::function<void()>> m_callbacks; ///< By section and kind.
    std::map<int, std::string> m_labels;
    std::unique_ptr<GUIActor> m_menu; ///< Child i shows section i.
    glm::mat4 m_frame{1};             ///< Right, up, towards the head, and the centre.
    Section m_selection = None;
    int m_activeSections = 0;
    bool m_closeOnRelease = false; ///< The touchpad was pressed a second time.
    bool m_triggerArmed = false;
    bool m_openRequested = false;
};
