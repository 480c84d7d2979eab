#pragma once

#include "toolchain/controllermodel.h"
#include "toolchain/toolcomponent.h"
#include "zrframework/zrscene/zrscenerenderer.h"

/// The component that draws a tool: as it stands, the controller that holds it.
class ToolScene : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void OnPutAway() override { m_model.touchpadTouched = false; }
    bool IsHidden() const override { return false; }

    /// For the present headset. A scene that keeps pointers into the model looks them up again here.
    virtual void LoadControllerModel(bool rightHand);
    /// For one view.
    virtual void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view);

    std::shared_ptr<ZR::SceneNode> GetControllerModel() const { return m_model.root; }
    /// Outlines the controller, to show that it touches something that it can grab.
    void SetBodyHighlight(bool highlight) { m_model.highlightBody = highlight; }
    bool IsBodyHighlighted() const { return m_model.highlightBody; }
    /// Shows the model's indicator.
    void SetSelected(bool selected) { m_selected = selected; }

protected:
    /// These two queue what is to be drawn.
    virtual void Draw(ControllerModel& model, const ControllerPtr& controller, ZR::SceneRenderer& renderer);
    virtual void DrawController(ControllerModel& model, ZR::SceneRenderer& renderer, const ControllerPtr& controller);
    virtual void SetTouchpadTouched(const ControllerPtr& controller, bool touched);
    virtual void DrawHighlight(const ZR::Camera& view);

    ControllerModel m_model;
    bool m_selected = false;

private:
    ZR::SceneRenderer m_highlightRenderer;
    bool m_highlightQueued = false;
};

using DefaultToolScene = ToolScene;
