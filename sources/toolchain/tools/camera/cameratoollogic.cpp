/*
 * Takes pictures as a state machine that Update advances. A trigger press starts Aiming and its
 * release calls Shoot, which moves to Waiting; RequestCapture then hands the capture manager a
 * receiver and moves to Capturing. The receiver's callback runs TakePicture, which makes the
 * picture Offered until a prompt callback, or the setting that skips the prompt, finishes the shot
 * through EndShot. The region boxes are hidden from Shoot until the picture arrives or the shot
 * ends. The static s_picturePending is set by Shoot, cleared by EndShot and tested at a press in
 * either hand.
 */
#include "toolchain/tools/camera/cameratoollogic.h"

#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "keyframes/currentkeyframe.h"
#include "projects/voxelproject/voxelproject.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/camera/cameraoutputs.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
const bool k_registered = ToolchainRegistry::Register<CameraToolLogic>("CameraToolLogic");

constexpr glm::ivec2 k_pictureSize(2560, 1440);
constexpr float k_pulse = 2.0f;
/// The viewfinder's lens: 60 degrees high, 16:10, from 7 cm to 100 m.
constexpr float k_viewfinderDegrees = 60, k_viewfinderAspect = 1.6f, k_viewfinderNear = 0.07f, k_viewfinderFar = 100;
/// The panel that shows the picture: 16:9, half a unit across, at 1.5 times 0.35 before the head.
constexpr float k_panelDistance = 0.525f, k_panelHalfDiagonal = 0.25f;
// The unit vector along a 16:9 diagonal, 16 / sqrt(337) and 9 / sqrt(337). Scaled by the half
// diagonal of 0.25 it gives half extents of about 0.218 and 0.123.
constexpr glm::vec2 k_panelCorner(0.8715758f, 0.4902608f);
constexpr int k_flashFrames = 5;
constexpr const char* k_skipConfirmation = "cameraToolSkipConfirmation";

constexpr const char* k_highResMessage = "<b>High-Res Capture:</b>\nThis may take a while!";
constexpr int k_highResMilliseconds = 1500;
constexpr float k_highResScale = 0.00025f;
constexpr const char* k_otherHandMessage = "Picture already taken with other camera hand";
constexpr const char* k_videoMessage = "A video is being recorded: the picture waits until it has ended.";
constexpr const char* k_failedMessage = "The picture could not be taken.";
constexpr int k_messageMilliseconds = 2000;
} // namespace

// m_lifetime goes with the object, which expires the weak pointer that a capture still under way
// checks.
CameraToolLogic::~CameraToolLogic() = default;

void CameraToolLogic::Init(const pugi::xml_node&)
{
    m_state = State::Idle;
    m_secondsSinceShot = 0;
    m_flashIcon = ZR::TextureManager::GetInstance()->GetTexture("cameraFlash.pvr", false);
    m_tvIcon = ZR::TextureManager::GetInstance()->GetTexture("tvIcon.pvr", true);
    // x changes fastest, then y, then z, which gives the order DrawFrustum expects: 0 is (-1, -1,
    // -1), 3 is (1, 1, -1) and 4 is (-1, -1, 1).
    int corner = 0;
    for (const float z : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f})
            for (const float x : {-1.0f, 1.0f})
                m_frustumCorners[corner++] = {x, y, z};
    // Kept inverted, since DrawFrustum goes from clip space back to view space. The lens is
    // constant, so once is enough.
    m_viewfinder = glm::inverse(
        glm::perspective(glm::radians(k_viewfinderDegrees), k_viewfinderAspect, k_viewfinderNear, k_viewfinderFar));
}

bool CameraToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger || GetCore().GetConfirmationPrompt()->GetIsShown())
        return false;
    if (m_state != State::Idle || s_picturePending)
    {
        // Idle here means that the pending picture belongs to the other hand. A press during this
        // hand's own shot is swallowed without a message.
        if (m_state == State::Idle)
            GetCore().GetHUD()->ShowMessage(k_otherHandMessage, k_messageMilliseconds);
        return true;
    }
    m_state = State::Aiming;
    if (ConfigManager::GetBoolVariable("useHighDataQuality"))
        GetCore().GetHUD()->ShowMessage(k_highResMessage, k_highResMilliseconds, k_highResScale);
    return true;
}

bool CameraToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    if (button == Controller::Grip && prompt.GetIsShown())
    {
        prompt.SetIsShown(false);
        return true;
    }
    if (button != Controller::Trigger || prompt.GetIsShown())
        return false;
    // A release shoots only if its press began an aim, so one that follows a refused press or
    // OnPutAway does nothing.
    if (m_state == State::Aiming)
        Shoot(controller);
    return true;
}

void CameraToolLogic::OnPutAway()
{
    // Only an aim is dropped. From Waiting on, the state and s_picturePending stay until the shot
    // ends.
    if (m_state == State::Aiming)
        m_state = State::Idle;
}

/// Region boxes stay out of the picture.
void CameraToolLogic::ShowRegionBoxes(bool shown) const
{
    // Either project can be null, and so can its region manager. The cast gives both list elements
    // the same type.
    for (const BaseProject* project :
         {GetCore().GetProject(), static_cast<BaseProject*>(GetCore().GetAttachedProject())})
        if (project && project->GetROIManager())
            project->GetROIManager()->SetDrawBoundingBox(shown);
}

void CameraToolLogic::Shoot(const ControllerPtr& controller)
{
    if (controller)
        controller->SetHapticPulse(k_pulse);
    m_state = State::Waiting;
    s_picturePending = true;
    // Hidden before the capture is requested, so that the boxes are already gone when the frame is
    // taken.
    ShowRegionBoxes(false);
}

/// A single picture is done within a frame, so it waits for another capture of that kind; a video would take too long.
void CameraToolLogic::RequestCapture()
{
    CaptureManager& captures = *GetCore().GetCaptureManager();
    if (captures.GetCaptureReceiver())
    {
        if (IsCapturingKeyFrames(GetCore()))
        {
            GetCore().GetHUD()->ShowMessage(k_videoMessage, k_messageMilliseconds);
            EndShot();
        }
        // If the shot was not ended above, the state is still Waiting and the next Update asks
        // again.
        return;
    }
    // The card is made at the time of the shot, not when the user decides to save.
    m_hasCard = GetCore().GetProject() != nullptr;
    if (m_hasCard)
        m_card = GetCore().GetCardManager()->CreateCard();
    // The callback holds a bare this and may run after the tool is gone, so it tests this pointer
    // before it touches a member. Its state test then drops a picture that no shot is waiting for.
    const std::weak_ptr<int> alive = m_lifetime;
    captures.SetReciever(std::make_shared<CaptureCallbackReceiver>(k_pictureSize, false, [this, alive](Raster picture) {
        if (!alive.expired() && m_state == State::Capturing)
            TakePicture(picture);
    }));
    m_state = State::Capturing;
}

void CameraToolLogic::TakePicture(const Raster& picture)
{
    // Comes before the checks, so the boxes return for a failed picture too.
    ShowRegionBoxes(true);
    // An invalid raster is never asked for its size; it counts as empty and fails the next test.
    const glm::ivec3 size = picture.Valid() ? picture.GetSize() : glm::ivec3(0);
    if (size.x <= 0 || size.y <= 0 || picture.GetDataType() != Raster::RGB8)
    {
        GetCore().GetHUD()->ShowMessage(k_failedMessage, k_messageMilliseconds);
        return EndShot();
    }
    // The raster is kept for saving and for the TV; the texture made from it serves only the
    // panel.
    m_picture = picture;
    m_pictureTexture = ZR::Texture::Create();
    m_pictureTexture->Bind(0);
    // Rows are padded to four bytes, as OpenGL reads them by default.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, picture.GetData());
    // OpenGL's default minifying filter needs mipmaps, and only level 0 is uploaded, so without
    // this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_2D, wrap, GL_CLAMP_TO_EDGE);
    m_pictureTexture->m_width = size.x;
    m_pictureTexture->m_height = size.y;
    m_pictureTexture->Unbind();
    // Restarts the clock by which Offer times the flash.
    m_secondsSinceShot = 0;
    m_state = State::Offered;
}

void CameraToolLogic::EndShot(State next)
{
    // In the other states the boxes are not hidden: Shoot hides them, and TakePicture has shown
    // them again before a picture is offered.
    if (m_state == State::Waiting || m_state == State::Capturing)
        ShowRegionBoxes(true);
    m_state = next;
    s_picturePending = false;
}

void CameraToolLogic::Update(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    // A release that a desktop mirror lost still shoots.
    if (m_state == State::Aiming && controller && GetCore().GetVRSelector()->ShouldUseVirtualDisplay() &&
        !Hands::IsPressed(*controller, Controller::Trigger))
        Shoot(controller);

    // Follows the test for a lost release, so a shot started there is requested in the same frame.
    switch (m_state)
    {
    case State::Aiming: {
        const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
        glm::mat4 pose = world.GetMatrix();
        // Column 3 is the translation: the axes stay, and the frustum starts at the head.
        pose[3] = glm::vec4(world.GetHeadPosition(), 1);
        CameraOutputs::DrawFrustum(GetCore(), pose, m_viewfinder, m_frustumCorners);
        break;
    }
    case State::Waiting:
        RequestCapture();
        break;
    case State::Offered:
        Offer(seconds);
        break;
    // Idle has nothing to do, and Capturing is left by the receiver's callback.
    default:
        break;
    }
}

void CameraToolLogic::SetUpPrompt()
{
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    prompt.SetOption1Callback([this] { SavePicture(); });
    prompt.SetOption2Callback([this] { DiscardPicture(); });
    prompt.SetOption3Callback([this] { ShowPictureOnTV(); });
    prompt.SetOption3Icon(m_tvIcon);
    prompt.SetOption3Text("Show on TV");
    prompt.SetOption1Text("Save");
    prompt.SetOption2Text("Discard");
}

void CameraToolLogic::Offer(float seconds)
{
    const bool skipPrompt = ConfigManager::GetBoolVariable(k_skipConfirmation);
    if (!skipPrompt)
    {
        // Repeated in each frame of the offer, before the prompt is shown, so the options lead to
        // this tool's picture.
        SetUpPrompt();
        GetCore().GetConfirmationPrompt()->Show(false);
    }
    // The flash lasts the first frames after the picture, at this frame rate.
    const bool flashing = m_secondsSinceShot < float(k_flashFrames) * seconds;
    // Added after the test, so the first frame counts as 0. At 1/64 s a frame the limit is 5/64:
    // the frames at 0 to 4/64 flash, and the one at 5/64 does not.
    m_secondsSinceShot += seconds;
    if (flashing)
        return DrawPanel(m_flashIcon, {8, 8}, {16, 16});
    // Reached once the flash is over, so the user sees it even when the picture is saved unasked.
    if (skipPrompt)
    {
        SavePicture();
        // The setting may have been switched on while the prompt was already up.
        GetCore().GetConfirmationPrompt()->SetIsShown(false);
        return;
    }
    DrawPanel(m_pictureTexture, k_pictureSize, k_pictureSize / 2);
}

/// Before the head, turning with it.
void CameraToolLogic::DrawPanel(const std::shared_ptr<ZR::Texture>& texture, glm::ivec2 size, glm::ivec2 anchor) const
{
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    const glm::mat3 axes(world.GetMatrix());
    // The view looks along its negative z axis, so subtracting column 2 moves the centre forwards.
    const glm::vec3 centre = world.GetHeadPosition() - k_panelDistance * axes[2];
    const glm::vec3 across = k_panelCorner.x * axes[0], up = k_panelCorner.y * axes[1];
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    constexpr glm::ivec4 k_white(255);
    for (const glm::vec3& corner : {-across - up, across - up, -across + up})
        renderer.AddVertex(centre + k_panelHalfDiagonal * corner, 0.001f, k_white);
    renderer.SetTexture(texture, size, anchor);
    renderer.CommitTriangles();
}

void CameraToolLogic::SavePicture()
{
    // The prompt keeps its callbacks after a shot has ended, so a late call must find nothing to
    // save.
    if (m_state != State::Offered)
        return;
    // The project can be closed between the shot and the answer, so having a card is not enough.
    if (m_hasCard && GetCore().GetCurrentProject())
        m_savedPath = CameraOutputs::SaveCaptureCard(GetCore(), m_card, m_picture);
    else
    {
        // A picture taken without a volume is a file alone, uploaded as a card's picture is.
        m_savedPath = CameraOutputs::SaveCapturePng(GetCore(), m_picture);
        TaskManager::GetInstance().PushTask(
            [&core = GetCore(), path = m_savedPath] { CameraOutputs::UploadCapture(core, path); });
    }
    EndShot();
}

void CameraToolLogic::DiscardPicture()
{
    if (m_state == State::Offered)
        EndShot();
}

/// The shot stays offered, for saving or discarding after.
void CameraToolLogic::ShowPictureOnTV()
{
    if (m_state == State::Offered)
        CameraOutputs::ShowCaptureOnTV(GetCore(), m_picture);
}
