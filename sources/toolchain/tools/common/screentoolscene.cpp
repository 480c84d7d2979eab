/*
 * Each override runs the base scene's step first, since the screen takes its display from
 * `m_model`, which the base has just loaded.
 */
#include "toolchain/tools/common/screentoolscene.h"

void ScreenToolScene::Init(const pugi::xml_node& component)
{
    ToolScene::Init(component);
    m_screen.Create();
}

void ScreenToolScene::LoadControllerModel(bool rightHand)
{
    ToolScene::LoadControllerModel(rightHand);
    m_screen.SetDisplay(m_model.display);
}

void ScreenToolScene::DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view)
{
    ToolScene::DrawScene(renderer, view);
    m_screen.Draw(view);
}
