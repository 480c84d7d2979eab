#include "toolchain/tools/voicerecorder/voicerecordertoollogic.h"

#include "application/usergeometrysync.h"
#include "audio/audiorecorder.h"
#include "audio/scene/audioscene.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<VoiceRecorderToolLogic>("VoiceRecorderToolLogic");

/// How much each of the meter's five bars grows with the loudness.
constexpr std::array<float, 5> k_barGains{0.000005f, 0.00003f, 0.00005f, 0.00004f, 0.00001f};
constexpr float k_barBase = 0.001f, k_barLongest = 0.1f, k_barSpacing = 0.025f, k_vertexSize = 0.01f;
constexpr glm::ivec4 k_barFoot(255, 128, 0, 255), k_barTip(100, 0, 200, 255);
constexpr float k_lightSide = 0.1f, k_lightAhead = 0.005f, k_blinkRate = 2.0f;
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
    if (showRecord)
        radial->SetItem(Radial::Up, m_captureIcon, "Record", [&recorder] { recorder.StartRecording(); });
    else
        radial->SetItem(Radial::Up, m_stopIcon, "Stop", [&recorder] {
            if (!recorder.GetIsRecording())
                return;
            recorder.StopRecording();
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
    const glm::vec3 across(pose[0]), forward = -glm::vec3(pose[2]);

    DrawLevelMeter(tip, across, forward);
    const bool isRecording = GetCore().GetAudioRecorder()->GetIsRecording();
    if (isRecording)
        DrawRecordingLight(tip, across, forward, seconds);
    SetRecordStopItem(!isRecording);
}

void VoiceRecorderToolLogic::DrawLevelMeter(const glm::vec3& tip, const glm::vec3& across,
                                            const glm::vec3& forward) const
{
    const float loudness = float(std::max(1, GetCore().GetAudioScene()->GetCaptureAmplitude()));
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    for (size_t bar = 0; bar < k_barGains.size(); ++bar)
    {
        const float length = std::min(loudness * k_barGains[bar] + k_barBase, k_barLongest);
        const glm::vec3 foot = tip + k_barSpacing * (float(bar) - 2) * across;
        renderer.AddVertex(foot, k_vertexSize, k_barFoot);
        renderer.AddVertex(foot + length * forward, k_vertexSize, k_barTip);
    }
    GetCore().GetUserGeometrySync()->RecordLines();
    renderer.CommitLines();
}

void VoiceRecorderToolLogic::DrawRecordingLight(const glm::vec3& tip, const glm::vec3& across, const glm::vec3& forward,
                                                float seconds)
{
    m_blinkPhase += k_blinkRate * seconds;
    const int red = int((std::sin(m_blinkPhase) + 1) * 127);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(tip - k_lightSide * across + k_lightAhead * forward, k_vertexSize, glm::ivec4(red, 0, 0, 255));
    GetCore().GetUserGeometrySync()->RecordPoints();
    renderer.CommitPoints();
}
