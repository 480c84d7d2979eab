#pragma once

#include "support/graphics/picture.h"
#include "zrframework/zrvr/oculusvr/oculusruntime.h"
#include "zrframework/zrvr/vivevr/viveruntime.h"

/// A headset and two hands that do what a test says, behind either kind of runtime. Changes reach the device at its
/// next update. Everything is in room space: metres, z up.
struct ScriptedHeadset
{
    using Button = ZR::VR::IController::Button;

    struct Pose
    {
        /// Turns -z to the direction, with y as near to up as can be.
        static glm::mat3 Facing(glm::vec3 direction);

        glm::vec3 position{0};
        glm::mat3 orientation = Facing({0, 1, 0});
    };

    struct Hand : Pose
    {
        /// Where the pointing ray starts, and which way it goes.
        glm::vec3 GetTip() const;
        glm::vec3 GetPointingDirection() const;
        void SetPointer(glm::vec3 tip, glm::vec3 direction);

        bool isConnected = true;
        /// By `Button`. A wand's `Secondary` is its grip.
        std::array<bool, Button::ButtonCount> pressed{};
        std::array<bool, Button::ButtonCount> touched{};
        /// The pad or the stick, from -1 to 1.
        glm::vec2 stick{0};
        /// How far the two are pulled, while they are not `pressed` all the way.
        float trigger = 0;
        float grip = 0;
        /// What the hand has felt: the microseconds of each pulse or, for Oculus, each frame's amplitude if not 0.
        std::vector<int> pulses;
    };

    ScriptedHeadset();

    /// They refer to this object, which must outlive the devices that use them.
    std::shared_ptr<ZR::VR::Vive::IRuntime> MakeViveRuntime();
    std::shared_ptr<ZR::VR::Oculus::Runtime> MakeOculusRuntime();

    Pose head{{0, 0, 1.5f}};
    std::array<Hand, 2> hands;
    bool isPluggedIn = true;
    bool isWorn = true;
    /// Has the Vive runtime call each controller by the other's role.
    bool areRolesSwapped = false;

    // Set these before the device starts.
    std::string manufacturer = "HTC";
    std::string controllerModel = "Vive. Controller MV";
    /// As recommended; the Oculus device draws at twice this.
    glm::ivec2 eyeSize{200, 200};
    float eyeDistance = 0.064f;
    /// Lopsided both ways, as real lenses are.
    std::array<ZR::VR::FieldOfView, 2> fov{{{1.0f, 0.8f, 0.8f, 1.0f}, {0.8f, 1.0f, 0.8f, 1.0f}}};

    // What the runtime has been given.
    bool isRunning = false;
    /// The device's updates, each of which reads the poses once.
    int updates = 0;
    int submittedFrames = 0;
    std::array<Picture, 2> eyePictures;
    /// The Oculus runtime's clock, which gains a millisecond at each reading.
    double seconds = 0;
};
