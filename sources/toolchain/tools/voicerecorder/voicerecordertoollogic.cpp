/*
 * Runs the voice recorder from the radial menu and draws its feedback at the controller's tip.
 * Update draws the level meter, adds the blinking light during a recording, and then sets the
 * radial item to match. Whether a recording runs is known only to the shared AudioRecorder, which
 * is asked each time, so one started or stopped elsewhere shows here too.
 */
#include "toolchain/tools/voicerecorder/voicerecordertoollogic.h"

#include "application/usergeometrysync.h"
#include "audio/audiorecorder.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/levelmeter.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <cmath>

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<VoiceRecorderToolLogic>("VoiceRecorderToolLogic");

constexpr glm::ivec4 k_barFoot(255, 128, 0, 255), k_barTip(100, 0, 200, 255);
// The light sits to the side of the tip and slightly ahead of it. The blink rate is in radians per
// second, so 2 gives a full pulse about every 3.1 seconds.
constexpr float k_lightSide = 0.1f, k_lightAhead = 0.005f, k_lightSize = 0.01f, k_blinkRate = 2.0f;
} // namespace

VoiceRecorderToolLogic::~VoiceRecorderToolLogic() = default;

void VoiceRecorderToolLogic::Init(const pugi::xml_node&)
{
    m_captureIcon = ZR::TextureManager::GetInstance()->GetTexture("captureIcon.pvr", true);
    m_stopIcon = ZR::TextureManager::GetInstance()->GetTexture("stopIcon.pvr", true);
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->SetLabel(Radial::Centre, "Cancel");
}

void VoiceRecorderToolLogic::SetRecordStopItem(bool showRecord)
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    AudioRecorder& recorder = *GetCore().GetAudioRecorder();
    // Both actions hold a reference to the recorder, which therefore has to outlive the radial
    // item.
    if (showRecord)
        radial->SetItem(Radial::Up, m_captureIcon, "Record", [&recorder] { recorder.StartRecording(); });
    else
        radial->SetItem(Radial::Up, m_stopIcon, "Stop", [&recorder] {
            // The recording may have ended by another route since this item was set, so the state
            // is tested again at the click.
            if (!recorder.GetIsRecording())
                return;
            recorder.StopRecording();
            // Raises the flag of both hands, so that each open menu lists the new recording.
            recorder.SetAreMenusDirty({true, true});
        });
}

void VoiceRecorderToolLogic::Update(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    const glm::mat4 pose = GetCore().GetVRWorldTransform()->TransformMatrix(controller->transform);
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    // The first column of the pose points sideways and the third backwards, hence the minus sign.
    // Neither is normalised, so any scale in the pose also scales the offsets of the light.
    const glm::vec3 across(pose[0]), forward = -glm::vec3(pose[2]);

    DrawLevelMeter(GetCore(), tip, across, forward, k_barFoot, k_barTip);
    const bool isRecording = GetCore().GetAudioRecorder()->GetIsRecording();
    if (isRecording)
        DrawRecordingLight(tip, across, forward, seconds);
    SetRecordStopItem(!isRecording);
}

void VoiceRecorderToolLogic::DrawRecordingLight(const glm::vec3& tip, const glm::vec3& across, const glm::vec3& forward,
                                                float seconds)
{
    m_blinkPhase += k_blinkRate * seconds;
    // The sine is shifted from -1..1 to 0..2 and scaled to 0..254, which stays within a colour
    // byte. A phase of 0 gives 127, half brightness.
    const int red = int((std::sin(m_blinkPhase) + 1) * 127);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(tip - k_lightSide * across + k_lightAhead * forward, k_lightSize, glm::ivec4(red, 0, 0, 255));
    GetCore().GetUserGeometrySync()->RecordPoints();
    renderer.CommitPoints();
}
