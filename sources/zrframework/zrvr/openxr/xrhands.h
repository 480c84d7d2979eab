#pragma once

#include "zrframework/zrvr/openxr/xrsupport.h"
#include "zrframework/zrvr/vivevr/viveruntime.h"

namespace ZR::VR::XR
{
/// The actions of both hands, bound for every kind of controller that we know and read as a wand's buttons and axes.
class Hands
{
public:
    enum Action
    {
        Aim,
        Vibration,
        Trigger,
        TriggerTouch,
        Grip,
        Pad,
        PadClick,
        PadTouch,
        Menu,
        MenuTouch,
        A,
        ATouch,
        ActionCount
    };

    /// A kind of controller.
    struct Profile
    {
        /// Below "/user/hand/left/" and "/user/hand/right/"; `right` only where it differs.
        struct Binding
        {
            Action action;
            const char* left;
            const char* right = left;
        };

        const char* path;
        const char* manufacturer;
        std::array<const char*, 2> models;
        std::vector<Binding> bindings;
    };

    Hands(XrInstance instance, XrSession session);

    /// What the hand holds now; null if nothing.
    const Profile* FindProfile(Side hand) const;

    /// Fetches the input that `Read` then gives. While another application has the focus, all is released.
    void Sync();
    Vive::ControllerState Read(Side hand, const Vive::ControllerState& previous) const;
    /// The pose of a wand whose pointing ray is the runtime's aim.
    std::optional<glm::mat4> Locate(Side hand, XrSpace base, XrTime time) const;
    void Vibrate(Side hand, int microseconds);

private:
    void CreateActions();
    void SuggestBindings(const Profile& profile);
    XrPath ToPath(const std::string& text) const;

    template <class State>
    auto Get(XrResult (*get)(XrSession, const XrActionStateGetInfo*, State*), XrStructureType type, Action action,
             Side hand) const;

    XrInstance m_instance;
    XrSession m_session;
    std::array<XrPath, 2> m_handPaths{};
    ActionSet m_actionSet;
    /// They go with their set.
    std::array<XrAction, ActionCount> m_actions{};
    std::array<Space, 2> m_aimSpaces;
};
} // namespace ZR::VR::XR
