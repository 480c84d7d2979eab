#pragma once

#include "toolchain/tools/common/dialtoolscene.h"

class BaseProject;

/// The decorator's controller and what it draws at the tip: the arrow or box being placed, in a see-through colour, the
/// colour of new decorations while waiting, or a red cross while selecting. Holds that colour, and the thickness that a
/// thumb resting on the pad turns. Frame thread only.
class DecoratorToolScene : public DialToolScene
{
public:
    using DialToolScene::DialToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;

    /// From the tip, in project coordinates.
    void StartArrowPreview();
    void StartBoxPreview();
    void StopPreview() { m_arrowPreview = m_boxPreview = false; }
    /// The project's scale at the start of the preview, against which a later zoom thickens it.
    void SetPreviewScale(float scale) { m_previewScale = scale; }
    void SetIdle(bool idle) { m_idle = idle; }
    void SetSelectionMode(bool selecting) { m_selecting = selecting; }

    glm::ivec4 GetColor() const { return m_color; }
    int GetColorIndex() const { return m_colorIndex; }
    /// One of the seven decoration colours; any other index changes nothing.
    void SetColorIndex(int index);
    /// In world units.
    float GetThickness() const;
    bool IsPreviewingArrow() const { return m_arrowPreview; }
    bool IsPreviewingBox() const { return m_boxPreview; }

private:
    void StartPreview(bool arrow);
    void DrawArrowPreview(const BaseProject& project, float radius) const;
    void DrawBoxPreview(const BaseProject& project, float radius) const;
    void DrawTip() const;

    bool m_arrowPreview = false;
    bool m_boxPreview = false;
    bool m_idle = false;
    bool m_selecting = false;
    float m_previewScale = 1;
    int m_colorIndex = 0;
    glm::vec4 m_anchor{0};
    glm::ivec4 m_color{240, 0, 15, 255};
};
