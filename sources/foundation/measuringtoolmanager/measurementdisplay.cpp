// How measurements and the scale bar are shown.

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/measuringtoolmanager/dualtransformation.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "hud/scalebar.h"
#include "projects/baseproject.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr glm::ivec4 k_white{255};
constexpr glm::ivec4 k_black{0, 0, 0, 255};
} // namespace

/// Adds one frame's measurements to a renderer.
class MeasuringToolManager::Painter
{
public:
    /// `captions` holds the last frame's, and receives this frame's.
    Painter(GeometryRenderer& renderer, LabelTextureFactory& labels, std::map<std::string, Caption>& captions,
            const glm::vec3& labelOffset)
        : m_renderer(renderer),
          m_labels(labels),
          m_captions(captions),
          m_oldCaptions(std::exchange(captions, {})),
          m_labelOffset(labelOffset)
    {
    }

    // A selection without a position, or with one exactly at the origin, draws nothing.
    void DrawPick(const Selection& selection)
    {
        if (const glm::vec3* position = selection.GetPosition(); position && *position != glm::vec3(0))
            DrawPoint(*position, k_pickRadius, k_pickColor);
    }

    // Both arms run from a reference point to the vertex, and the caption sits beside the vertex,
    // moved by the label offset.
    void DrawAngle(const AngleAnchor& angle, const glm::ivec4& color)
    {
        for (const glm::vec3& point : {angle.position, angle.ref1, angle.ref2})
            DrawPoint(point, k_pointRadius, color);
        DrawDashes(angle.ref1, angle.position, color);
        DrawDashes(angle.ref2, angle.position, color);
        DrawCaption(ZR::Format("%.2f°", angle.angle), angle.position + m_labelOffset);
    }

    /// `label` may be null.
    void DrawLength(const std::vector<Anchor>& anchors, const glm::ivec4& color, const std::string& unit,
                    const InteractivePointDualTransformation* label)
    {
        // The code below takes the last anchor, so there must be at least one.
        if (anchors.empty())
            return;

        for (size_t i = 0; i < anchors.size(); ++i)
        {
            DrawPoint(anchors[i].position, k_pointRadius, color);
            if (i > 0)
                DrawDashes(anchors[i - 1].position, anchors[i].position, color);
        }

        const Anchor& last = anchors.back();
        // A label can be moved away from its length, so a black line ties the two together.
        if (label)
            DrawDashes(last.position, label->GetSecondPosition(), k_black);
        // The running sum at the last anchor is the whole length: segments of 0, 3 and 4 show as
        // 7.00.
        DrawCaption(ZR::Format("%.2f %s", last.cumulativeLength, unit.c_str()),
                    label ? label->GetSecondPosition() : last.position + m_labelOffset);
    }

private:
    static constexpr float k_pickRadius = 0.006f;
    static constexpr float k_pointRadius = 0.004f;
    static constexpr float k_lineWidth = 0.001f;
    static constexpr float k_captionPixel = 0.0012f;
    static constexpr glm::ivec4 k_pickColor{255, 60, 0, 255};

    void DrawPoint(const glm::vec3& position, float radius, const glm::ivec4& color)
    {
        m_renderer.AddVertex(position, radius, color);
        m_renderer.CommitPoints();
    }

    void DrawDashes(const glm::vec3& from, const glm::vec3& to, const glm::ivec4& color)
    {
        m_renderer.DrawLine(nullptr, from, to, 2 * glm::length(m_labelOffset), k_lineWidth, color);
    }

    // Textures are cached by their text. A text drawn in the last frame is carried over, and only
    // a new one is rendered.
    void DrawCaption(const std::string& text, const glm::vec3& position)
    {
        // The lookup adds an empty entry for a text not yet met in this frame, which the missing
        // texture then reveals. Two measurements that read the same share one entry.
        Caption& caption = m_captions[text];
        if (!caption.texture)
            caption = m_oldCaptions.contains(text) ? m_oldCaptions[text] : RenderCaption(text);

        m_renderer.AddVertex(position, k_captionPixel, k_black);
        m_renderer.SetTexture(caption.texture, caption.size, caption.size / 2);
        m_renderer.CommitBillboards();
    }

    Caption RenderCaption(const std::string& text)
    {
        TextEngine& engine = TextEngine::GetInstance();
        // The engine is a shared instance and the scale bar's label sets 96, so the resolution is
        // set again before measuring and rendering.
        engine.SetDPI(72, 72);
        const int style = engine.GetFontStyleIndex("ScaleBar");
        const glm::ivec2 size = engine.GetTextSize(text, k_white, style);
        return {m_labels.GetTexture(text, k_white, {0, 0, 0, 1}, style, size, true), size};
    }

    GeometryRenderer& m_renderer;
    LabelTextureFactory& m_labels;
    std::map<std::string, Caption>& m_captions;
    // Taken out of the map that m_captions refers to, which starts the frame empty. Entries not
    // copied back go away with the painter, so the cache does not pile up old values while a
    // measurement changes.
    std::map<std::string, Caption> m_oldCaptions;
    glm::vec3 m_labelOffset;
};

// Brings the handles up to date before drawing, so that moving the project shows in the same
// frame. This also happens while the measurements are hidden. FollowProject needs m_project to be
// set.
void MeasuringToolManager::Update(GeometryRenderer* renderer, BaseProject* project, LabelTextureFactory* labels)
{
    FollowSession();
    FollowProject();
    if (ConfigManager::GetBoolVariable("scaleBar"))
        DrawScaleBar(renderer);
    // Hides the measurements alone; the scale bar has its own setting above.
    if (!m_visible)
        return;

    // Built only when something is to be shown, because its constructor empties the caption cache.
    Painter painter(*renderer, *labels, m_captions, GetLabelOffset());
    for (const Selection& selection : m_selections)
        painter.DrawPick(selection);
    // The colour follows the place in the list, so the first angle and the first length have the
    // same one.
    for (size_t i = 0; i < m_angleMeasurements.size(); ++i)
        painter.DrawAngle(m_angleMeasurements[i], {GetPaletteColorInt(int(i)), 255});
    for (size_t i = 0; i < m_lengthMeasurements.size(); ++i)
    {
        // There may be fewer labels than lengths. A length without one gets null, and its caption
        // falls back to a place beside the last anchor.
        painter.DrawLength(m_lengthMeasurements[i], {GetPaletteColorInt(int(i)), 255}, project->GetProjectUnit(),
                           i < m_labelPoints.size() ? m_labelPoints[i].get() : nullptr);
    }
}

/// Carries the handles along when the project has moved in the room.
void MeasuringToolManager::FollowProject()
{
    const ITransformation& placement = *m_project->GetTransformation();
    // Stores the new transform and compares the old one in a single step, so one move is handled
    // once.
    if (std::exchange(m_lastTransform, placement.GetCorrectedTransform()) == placement.GetCorrectedTransform())
        return;

    for (const LabelPoint& point : m_labelPoints)
        point->SetPositionAndRotation(placement.LocalToWorld(point->GetSecondPosition()), glm::mat4(1));
    // Without a label the bar is not drawn either.
    if (m_scaleBarLabel.texture)
    {
        glm::mat4 pose = placement.GetTransform() * m_scaleBar->GetSecondMatrix();
        // Column 3 of the matrix is the translation. It is replaced so that the place comes from
        // LocalToWorld, as for the label points, while the axes keep the product's rotation and
        // scale.
        pose[3] = glm::vec4(placement.LocalToWorld(m_scaleBar->GetSecondPosition()), 1);
        // Its length in the data has not changed, so there is nothing to snap.
        m_scaleBar->InteractiveCuboid::SetTransform(pose);
    }
}

void MeasuringToolManager::SetupScaleBar()
{
    constexpr float k_initialLength = 0.1f;

    const ITransformation& placement = *m_project->GetTransformation();
    const glm::vec3 corner = placement.LocalToWorld(placement.GetBounds().first);
    // Set before the first transform, so that SetTransform below already snaps the length and
    // makes the label.
    m_scaleBar->SetTransformChangedCallback([this] { UpdateScaleBarLabel(); });
    m_scaleBar->SetSize(glm::vec3(1));
    m_scaleBar->SetTransform(glm::scale(glm::translate(glm::mat4(1), corner), glm::vec3(k_initialLength)));
}

// Snaps the bar to a round length and derives its project pose and label from it. The same factor
// goes to the room scale and to the local one, which keeps them in step: with a placement scale of
// 0.02, a room scale of 0.08 is 4 locally, and a factor of 1.25 makes them 0.1 and 5.
void MeasuringToolManager::UpdateScaleBarLabel()
{
    if (!m_project)
        return;

    const ITransformation& placement = *m_project->GetTransformation();
    const float localLength = m_scaleBar->GetScale() / placement.GetScale();
    // Also turns away zero, infinity and NaN, as from a placement scale of 0. The bar then keeps
    // its last label and project pose.
    if (!std::isnormal(localLength) || localLength < 0)
        return;

    const std::string unit = m_project->GetProjectUnit();
    // Rounding works on metres where the unit is known; otherwise the local length is used as it
    // is.
    const auto round = ScaleBarLength::Round(localLength * GetMetresPerUnit(unit).value_or(1), unit.empty());
    m_scaleBar->SetScale(m_scaleBar->GetScale() * round.factor);
    m_scaleBar->SetSecondScale(localLength * round.factor);

    const glm::mat3 axes(placement.GetInverseTransform() * m_scaleBar->GetRotation());
    // The inverse transform brings its own scale into the axes, but the length is already held in
    // the second scale. Dividing by the mean takes it out: axes 50 long become 1 long. Widening
    // the result to a 4x4 matrix sets [3][3] to 1, as SetSecondTransformation requires.
    const float meanLength = (glm::length(axes[0]) + glm::length(axes[1]) + glm::length(axes[2])) / 3;
    m_scaleBar->SetSecondTransformation(placement.WorldToLocal(m_scaleBar->GetPosition()), axes / meanLength);

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(96, 96);
    const int style = engine.GetFontStyleIndex("Large");
    const glm::ivec2 size = engine.GetTextSize(round.text, k_white, style);
    m_scaleBarText = round.text;
    m_scaleBarLabel = {m_textFactory->GetTexture(round.text, k_white, glm::vec4(0), style, size, true), size};
}

void MeasuringToolManager::DrawScaleBar(GeometryRenderer* renderer) const
{
    constexpr float k_radius = 0.002f;
    constexpr glm::ivec4 k_axisColors[] = {{50, 255, 255, 255}, {255, 50, 255, 255}, {255, 255, 50, 255}};
    // In the unit cube's coordinates: halfway along the first axis and 0.15 of the length off the
    // third. For a bar of 10 that is 5 along and 1.5 out. The final 1 lets the translation apply.
    constexpr glm::vec4 k_labelPlace{0.5f, 0, -0.15f, 1};
    constexpr float k_labelPixelPerLength = 0.003f;
    constexpr glm::ivec4 k_labelColor{220, 220, 220, 255};

    if (!m_scaleBarLabel.texture)
        return;

    const glm::mat4 pose = m_scaleBar->GetSecondMatrix();
    // Three edges leave the same corner. The matrix includes the scale, so each of its axis
    // columns is as long as the bar.
    for (int axis = 0; axis < 3; ++axis)
    {
        renderer->AddVertex(pose[3], k_radius, k_axisColors[axis]);
        renderer->AddVertex(pose[3] + pose[axis], k_radius, k_axisColors[axis]);
        renderer->CommitTube();
    }
    // The size follows the bar's room scale: 0.1 gives 0.0003 per pixel.
    renderer->AddVertex(pose * k_labelPlace, m_scaleBar->GetScale() * k_labelPixelPerLength, k_labelColor);
    renderer->SetTexture(m_scaleBarLabel.texture, m_scaleBarLabel.size, m_scaleBarLabel.size / 2);
    renderer->CommitBillboards();
}
