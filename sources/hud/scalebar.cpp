/*
 * Measures how much data a bar of fixed nominal length covers, rounds that to a readable number,
 * and stretches the bar to match. `SetValue` prepares the label and the stretch, and `Draw` uses
 * them for a camera. The label doubles as the sign that there is something to draw: without one,
 * `Draw` returns at once.
 */
#include "hud/scalebar.h"

#include "hud/solidtexture.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <cmath>
#include <map>

namespace
{
constexpr float k_nominalLength = 0.015f, k_thickness = 0.0005f;
constexpr float k_labelPixel = 0.000175f, k_labelLift = 0.003f;
constexpr float k_margin = 0.05f; ///< Of half the view's height.
constexpr glm::ivec4 k_color(220, 220, 220, 255);

// Sorted by rising limit, as `Round` takes the first entry whose limit lies above the length; the
// infinite limit catches the rest. Limits are in metres.
constexpr struct
{
    double below;
    double perMetre;
    const char* name;
} k_units[] = {{1e-6, 1e9, "nm"}, {1e-3, 1e6, "μm"}, {1e-2, 1e3, "mm"}, {1, 1e2, "cm"}, {INFINITY, 1, "m"}};
} // namespace

ScaleBarLength ScaleBarLength::Round(double length, bool inVoxels)
{
    const char* name = "voxels";
    for (const auto& unit : k_units)
    {
        if (!inVoxels && length < unit.below)
        {
            length *= unit.perMetre;
            name = unit.name;
            break;
        }
    }

    // Steps grow with the number: 137 becomes (137 + 5) / 10 * 10 = 140 with a factor of 1.022,
    // and 12 becomes (12 + 2) / 5 * 5 = 10. Anything that rounds to zero is raised to 1, so 0.3
    // voxels give "1 voxels" and a longer bar. The unit is chosen before rounding, so 999.7 nm
    // reads "1000 nm".
    const int64_t step = length >= 100 ? 10 : length >= 10 ? 5 : 1;
    const int64_t rounded = std::max<int64_t>((std::llround(length) + step / 2) / step * step, 1);
    return {std::to_string(rounded) + " " + name, float(double(rounded) / length)};
}

std::optional<double> GetMetresPerUnit(const std::string& unit)
{
    // Micrometres come with a Greek mu, a micro sign in either encoding, or a plain u.
    static const std::map<std::string, double> metres = {{"nm", 1e-9},    {"\u03BCm", 1e-6}, {"\u00B5m", 1e-6},
                                                         {"\xB5m", 1e-6}, {"um", 1e-6},      {"mm", 1e-3},
                                                         {"cm", 1e-2},    {"m", 1}};
    const auto found = metres.find(unit);
    return found == metres.end() ? std::nullopt : std::optional(found->second);
}

ScaleBar::ScaleBar(LabelTextureFactory* labels) : m_labels(labels), m_barTexture(ZR::Texture::Create())
{
    FillWithColor(*m_barTexture, k_color);
    m_renderer.CreatePrograms();
}

// Slightly beyond the near plane, so that the bar is not clipped. `HUD::UpdateScaleBar` measures
// with the same distance, which keeps the label true to what is drawn.
float ScaleBar::GetDistance(const ZR::Camera& camera) { return camera.GetNearClip() + 0.01f; }

void ScaleBar::SetValue(double value, bool inVoxels)
{
    // `Round` divides by the length, so zero, negative and non-finite values must not reach it;
    // they remove the bar instead.
    if (!std::isfinite(value) || value <= 0)
        return Clear();

    // A value of 0.12 covers 1.8 mm over the nominal 0.015, which rounds to "2 mm"; the factor of
    // 1.11 then draws the bar about 0.0167 long.
    const ScaleBarLength length = ScaleBarLength::Round(value * k_nominalLength, inVoxels);
    m_lengthFactor = length.factor;

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(96, 96);
    const int style = engine.GetFontStyleIndex("ScaleBar");
    const glm::ivec2 size = engine.GetTextSize(length.text, glm::ivec4(0), style);
    m_label = m_labels->GetTexture(length.text, glm::ivec4(255), glm::vec4(0), style, size, false);
}

void ScaleBar::Draw(const ZR::Camera& camera)
{
    if (!m_label)
        return;

    // In the camera's own frame.
    const float distance = GetDistance(camera);
    const glm::mat4& projection = camera.GetProjectionMatrix();
    // The projection's diagonal holds distance over half extent, so dividing gives half the view's
    // size at the bar; the absolute value allows for a mirrored projection.
    const glm::vec2 halfView = distance / glm::abs(glm::vec2(projection[0][0], projection[1][1]));
    // The margin comes from the height for both axes, so the gaps are equal: a half view of (0.2,
    // 0.1) starts the bar at (-0.195, -0.095).
    const glm::vec3 start(k_margin * halfView.y - halfView, -distance);
    const glm::ivec2 labelSize(m_label->m_width, m_label->m_height);

    m_renderer.Reset(false);
    m_renderer.SetTexture(m_barTexture);
    for (const glm::vec3 corner : {glm::vec3(0), {m_lengthFactor * k_nominalLength, 0, 0}, {0, k_thickness, 0}})
        m_renderer.AddVertex(start + corner, 0, k_color);
    m_renderer.CommitTriangles();

    m_renderer.AddVertex(start + glm::vec3(k_nominalLength / 2, k_labelLift, 0), k_labelPixel, k_color);
    m_renderer.SetTexture(m_label, labelSize, labelSize / 2);
    m_renderer.CommitBillboards();

    const ZR::ScopedCapability blending(GL_BLEND, true);
    // The vertices are in the camera's frame, and the inverse of the view matrix carries them into
    // the world.
    m_renderer.Draw(camera, glm::inverse(camera.GetViewMatrix()));
}
