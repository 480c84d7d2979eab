#include "toolchain/toolscene.h"

#include "toolchain/tool.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <pugixml.hpp>

#include <utility>

namespace
{
constexpr glm::vec4 k_highlightColor(1.0f, 0.6f, 0.02f, 1.0f);
}

void ToolScene::Init(const pugi::xml_node& component) { m_model.ReadDescription(component.child("handlePrimary")); }

bool ToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
        SetTouchpadTouched(controller, true);
    return false;
}

bool ToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
        SetTouchpadTouched(controller, false);
    return false;
}

void ToolScene::SetTouchpadTouched(const ControllerPtr&, bool touched) { m_model.touchpadTouched = touched; }

void ToolScene::LoadControllerModel(bool rightHand)
{
    m_model.Load(GetCore(), Hands::GetHeadsetType(GetCore()), rightHand);
}

void ToolScene::DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view)
{
    Draw(m_model, m_tool->GetController(), renderer);
    DrawHighlight(view);
    renderer.Render(&view);
}

void ToolScene::Draw(ControllerModel& model, const ControllerPtr& controller, ZR::SceneRenderer& renderer)
{
    if (model.indicator)
        model.indicator->m_visible = m_selected;
    DrawController(model, renderer, controller);

    m_highlightQueued = model.highlightBody;
    if (m_highlightQueued)
        m_highlightRenderer.AddNode(model.bodyHighlight);
}

void ToolScene::DrawController(ControllerModel& model, ZR::SceneRenderer& renderer, const ControllerPtr& controller)
{
    if (!controller || !model.root)
        return;
    model.Pose(Hands::GetWorldPose(GetCore(), *controller), *controller);
    renderer.AddNode(model.root.get());
}

void ToolScene::DrawHighlight(const ZR::Camera& view)
{
    if (!std::exchange(m_highlightQueued, false))
        return;

    // The hand is inside whatever it can grab, so the outline ignores what has been drawn.
    const ZR::ScopedCapability culling(GL_CULL_FACE, false);
    GLint depthFunction = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);

    const ZR::Program* program =
        ZR::ShaderManager::GetInstance()->GetProgram("HighlightedSurface.fs", "HighlightedSurface.vs");
    program->Use();
    program->SetUniform("u_instanced", 1.0f);
    program->SetUniform("u_highlightColor", k_highlightColor);
    program->SetUniform("u_mode", 1.0f);
    m_highlightRenderer.RenderWithProgram(&view, program, false);
    program->SetUniform("u_mode", 0.0f);
    m_highlightRenderer.RenderWithProgram(&view, program, true);

    glDepthFunc(depthFunction);
}
