#pragma once

#include "zrframework/zrscreenbuffersizes.h"
#include "zrframework/zrvr/icontroller.h"

#include <cstdint>

namespace ZR::VR
{
/// One eye's target and view, in room space.
struct EyeParameters
{
    glm::ivec2 size{0};
    glm::mat4 rotation{1};
    glm::vec3 position{0};
    /// Of the half-angles of the field of view; all positive.
    float tanLeft = 1;
    float tanRight = 1;
    float tanUp = 1;
    float tanDown = 1;
};

enum class TrackingSpace
{
    Standing,
    Seated,
    Raw
};

/// The values are sent to peers.
enum class HeadsetType
{
    Vive,
    Oculus,
    WindowsMR,
    WindowsMRMotion,
    Other
};

/// What every frame is drawn through: a headset, or the desktop window as a single eye. It owns the eyes' targets and
/// knows the poses of head and hands. Frame thread only.
///
/// A frame calls `Update` and `ProcessEvents`; then `SetScreenBufferSizes`; for each eye `GetEyeParameters`,
/// `UpdateMultisampling`, `GetEyeDepthTexture`, `BindEyeTarget` and, after drawing, one of the resolves; and last
/// `SubmitFrame`.
class IDevice
{
public:
    virtual ~IDevice() = default;

    virtual bool Init(int width, int height) = 0;
    virtual bool IsReady() = 0;
    /// 0 on success.
    virtual int CreateEyeTargets() = 0;

    /// Also binds the eye's target.
    virtual void GetEyeParameters(int eye, EyeParameters& parameters) = 0;
    virtual void ResolveEye(int eye) = 0;
    virtual void ResolveEyeMultisampled(int eye, int /*samples*/) { ResolveEye(eye); }
    /// The depth of what has been drawn so far; a multisample texture if `IsMultisampled`.
    virtual uint32_t GetEyeDepthTexture(int eye) = 0;
    /// The sizes of the desktop window.
    virtual void SetScreenBufferSizes(const ScreenBufferSizes& sizes) = 0;
    /// Follows the setting "MSAA".
    virtual void UpdateMultisampling() {}
    virtual int GetEyeCount() = 0;

    virtual glm::vec3 GetHeadPosition() = 0;
    virtual void Update(float seconds) = 0;
    /// Hands the eyes to the runtime and mirrors them in the window, unless its sizes are zero.
    virtual void SubmitFrame(const ScreenBufferSizes& mirrorSizes) = 0;
    virtual void ProcessEvents(IControllerListener& listener) = 0;
    virtual std::vector<IControllerPtr>& GetControllers() = 0;
    virtual TrackingSpace GetTrackingSpace() = 0;

    virtual bool IsMultisampled() { return false; }
    /// Whether the window mirrors both eyes side by side.
    virtual void SetSplitEyeDisplay(bool /*split*/) {}
    virtual bool GetSplitEyeDisplay() { return false; }
    virtual void BindEyeTarget() {}

    virtual HeadsetType GetHeadsetType() = 0;
    virtual std::string GetControllerModel(bool /*rightHand*/) { return {}; }
    virtual bool IsHeadsetWorn() { return false; }
    virtual bool IsUserPresent() { return false; }
    virtual bool WasUserPresent() { return false; }
};
} // namespace ZR::VR
