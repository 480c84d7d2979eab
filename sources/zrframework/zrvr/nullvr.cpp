/*
 * Draws one eye into an offscreen framebuffer and copies its colour to the window's default
 * framebuffer. `Init` sets the size without allocating; `CreateEyeTargets` builds the target, and
 * later size or multisampling changes are applied to it in place. In a frame `GetEyeParameters`
 * binds the target before the drawing and `ResolveEye` blits it afterwards.
 */
#include "zrframework/zrvr/nullvr.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

#include <utility>

namespace
{
constexpr float k_verticalTangent = 0.83849674f;
}

NullVR::NullVR() { Print(LogInfo, "Creating NullVR"); }

NullVR::~NullVR() { Print(LogInfo, "Exiting NullVR"); }

bool NullVR::Init(int width, int height)
{
    SetScreenBufferSizes({width, height, width, height});
    m_notified = false;
    return true;
}

int NullVR::CreateEyeTargets()
{
    const auto create = IsMultisampled() ? &ZR::FrameBuffer::CreateMultisample : &ZR::FrameBuffer::Create;
    return (m_target.*create)(m_size.x, m_size.y, true, true, true, true);
}

void NullVR::GetEyeParameters(int, ZR::VR::EyeParameters& parameters)
{
    parameters = {.size = m_size};
    parameters.tanUp = parameters.tanDown = k_verticalTangent;
    // Scaling by the aspect ratio keeps pixels square: at 1600 by 800 the horizontal tangent is
    // twice the vertical one, about 1.677.
    parameters.tanLeft = parameters.tanRight = k_verticalTangent * float(m_size.x) / float(m_size.y);
    m_target.Bind();
}

void NullVR::ResolveEye(int)
{
    m_target.BindForReading();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, m_size.x, m_size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ZR::FrameBuffer::Unbind();
}

uint32_t NullVR::GetEyeDepthTexture(int)
{
    // Depth may be asked for before `CreateEyeTargets` has run, so the target is made on demand.
    if (!HasTarget())
        CreateEyeTargets();
    return m_target.m_depthTexture->GetName();
}

void NullVR::SetScreenBufferSizes(const ZR::ScreenBufferSizes& sizes)
{
    // At least one pixel each way, so a 0 by 0 window cannot make `GetEyeParameters` divide by
    // zero.
    m_size = glm::max(glm::ivec2(sizes.m_framebufferWidth, sizes.m_framebufferHeight), 1);
    if (!HasTarget())
        return;

    if (m_target.IsMultisample())
        m_target.ResizeMultisample(m_size.x, m_size.y);
    else
        m_target.Resize(m_size.x, m_size.y);
}

void NullVR::UpdateMultisampling()
{
    const bool wanted = IsMultisampled();
    if (HasTarget() && m_target.IsMultisample() != wanted)
        m_target.Recreate(wanted);
}

void NullVR::ProcessEvents(ZR::VR::IControllerListener& listener)
{
    // The exchange lets one call through after each `Init`; it reports an empty list and no hands.
    if (!std::exchange(m_notified, true))
        listener.OnControllersChanged(m_controllers, nullptr, nullptr);
}

bool NullVR::IsMultisampled() { return ConfigManager::GetBoolVariable("MSAA"); }
