#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

namespace ZR
{
class Texture;
}

/// Records voice memos from the radial menu ("Record", then "Stop"), with a level meter at the tip and a light that
/// pulses while recording.
class VoiceRecorderToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~VoiceRecorderToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

private:
    void SetRecordStopItem(bool showRecord);
    void DrawRecordingLight(const glm::vec3& tip, const glm::vec3& across, const glm::vec3& forward, float seconds);

    float m_blinkPhase = 0;
    std::shared_ptr<ZR::Texture> m_captureIcon, m_stopIcon;
};
