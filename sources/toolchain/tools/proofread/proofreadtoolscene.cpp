/*
 * Sets up a dial of two wheels, the first one active, and each frame updates the touch state and
 * then the dial for the tool's controller.
 */
#include "toolchain/tools/proofread/proofreadtoolscene.h"

#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"

#include <glm/gtc/constants.hpp>

namespace
{
const bool k_registered = ToolchainRegistry::Register<ProofreadToolScene>("ProofreadToolScene");
}

void ProofreadToolScene::Init(const pugi::xml_node& component)
{
    DialToolScene::Init(component);
    m_dial.wheels[0] = {.stepCount = 4, .coasting = true};
    // Quarter pi is 45 degrees, an eighth of a turn.
    m_dial.wheels[1] = {.angle = glm::quarter_pi<float>(), .stepCount = 50, .coasting = false};
    m_dial.cyclic = true;
    m_dial.activeWheel = m_dial.targetWheel = 0;
}

void ProofreadToolScene::Update(float seconds)
{
    UpdateTouch(seconds);
    UpdateDial(m_dial, m_tool->GetController(), seconds);
}
