#pragma once

#include "datalibraries/cards/cardrecord.h"
#include "foundation/voxels/raster.h"
#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>

namespace ZR
{
class Texture;
}

/// The hand-held camera: while the trigger is held the view's frustum shows from the head; its release takes a
/// picture of what the user sees, 2560 x 1440, which flashes and then hangs before the head while the prompt offers
/// to save it (as a card of the current volume, or a PNG file), to discard it or to show it on the room's TV. One hand
/// at a time: the other hand's camera waits until the shot is answered. Frame thread only.
class CameraToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~CameraToolLogic() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    // The prompt's options.
    void SavePicture();
    void DiscardPicture();
    void ShowPictureOnTV();

    bool IsAiming() const { return m_state == State::Aiming; }
    bool IsOffering() const { return m_state == State::Offered; }
    /// Where the last picture was saved, within the user's pictures.
    const std::string& GetSavedPath() const { return m_savedPath; }

private:
    enum class State
    {
        Idle,
        Aiming,
        Waiting,   ///< For the capture manager to be free.
        Capturing, ///< The capture is under way.
        Offered
    };

    void Shoot(const ControllerPtr& controller);
    void RequestCapture();
    void TakePicture(const Raster& picture);
    void EndShot(State next = State::Idle);
    void SetUpPrompt();
    void Offer(float seconds);
    void DrawPanel(const std::shared_ptr<ZR::Texture>& texture, glm::ivec2 size, glm::ivec2 anchor) const;
    void ShowRegionBoxes(bool shown) const;

    static inline bool s_picturePending = false; ///< Across both hands.

    State m_state = State::Idle;
    float m_secondsSinceShot = 0;
    float m_lastFrameSeconds = 0;
    Raster m_picture;
    CardRecord m_card;
    bool m_hasCard = false;
    std::shared_ptr<ZR::Texture> m_pictureTexture;
    std::shared_ptr<ZR::Texture> m_flashIcon;
    std::shared_ptr<ZR::Texture> m_tvIcon;
    std::array<glm::vec3, 8> m_frustumCorners{};
    glm::mat4 m_viewfinder{1};
    std::string m_savedPath;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};
