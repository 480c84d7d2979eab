#pragma once

#include "application/sceneservices.h"
#include "handheld/floatinglabel.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>

class InteractivePoint;

/// A question in VR: two or three buttons that stay in front of the face until a hand presses one. Option 1, the
/// "yes", is on the right. Frame thread only.
class ConfirmationPrompt
{
public:
    using Callback = std::function<void()>;
    using Icon = std::shared_ptr<ZR::Texture>;

    explicit ConfirmationPrompt(const SceneServices& scene);
    ~ConfirmationPrompt();

    /// Unless `keepIcons`, the first two options get a check mark and a cross.
    void Show(bool keepIcons = false);
    bool GetIsShown() const { return m_isShown; }
    void SetIsShown(bool shown) { m_isShown = shown; }

    /// The prompt closes after the callback has run.
    void SetOption1Callback(Callback callback) { m_options[0].callback = std::move(callback); }
    void SetOption2Callback(Callback callback) { m_options[1].callback = std::move(callback); }
    void SetOption3Callback(Callback callback) { m_options[2].callback = std::move(callback); }
    void SetOption1Text(const std::string& text) { m_options[0].label.SetText(text); }
    void SetOption2Text(const std::string& text) { m_options[1].label.SetText(text); }
    void SetOption3Text(const std::string& text) { m_options[2].label.SetText(text); }
    void SetOption1Icon(Icon icon) { m_options[0].icon = std::move(icon); }
    void SetOption2Icon(Icon icon) { m_options[1].icon = std::move(icon); }
    /// An icon is what makes the third option appear. Any answer takes it away again.
    void SetOption3Icon(Icon icon) { m_options[2].icon = std::move(icon); }

    /// Places the buttons and adds them to this frame's geometry.
    void Update();

private:
    struct Option
    {
        std::shared_ptr<InteractivePoint> point;
        Callback callback;
        Icon icon;
        FloatingLabel label{"Medium"};
    };

    void Choose(const Option& option);
    void ShowOption(Option& option, const glm::vec3& position, const glm::mat3& view, const glm::vec3& hoverColor);

    SceneServices m_scene;
    std::array<Option, 3> m_options;
    Icon m_checkMark;
    Icon m_cross;
    bool m_isShown = false;
    bool m_hasThirdOption = false;
};
