/*
 * Draws a transfer function into two widgets by filling the uniform arrays of their shaders, and
 * keeps a row of colour handles in step with its colour anchors. ShowFunction sends the curve and
 * the colour table at each call, but remakes the handles only when the anchors differ from the
 * copy in m_handles. After such a rebuild the caller has new widgets to subscribe.
 */
#include "menustates/transferfunction/transferfunctionplot.h"

#include "menustates/widgetlookup.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrmaterials/zrmaterial.h"

#include <algorithm>
#include <span>

namespace
{
constexpr float k_gamma = 2.2f;
// The sizes of the shaders' arrays.
constexpr size_t k_tableSize = 256, k_mostAnchorsDrawn = 64;

/// A material carries only the first element of an array; the others stay with the program.
void SetArray(GUIActor& actor, const char* name, std::span<const glm::vec4> values)
{
    const auto& material = actor.GetRenderProxy().GetMaterial();
    // An empty span has no front element. The shader then keeps its earlier array, which is why
    // callers send the count as a uniform of its own.
    if (!material || values.empty())
        return;
    material->Set(name, values.front());
    material->GetProgram()->Use();
    material->GetProgram()->SetUniform(name, values);
}

template <class T>
void SetUniform(GUIActor& actor, const char* name, const T& value)
{
    if (const auto& material = actor.GetRenderProxy().GetMaterial())
        material->Set(name, value);
}

/// From the lowest intensity to the highest.
std::vector<glm::vec4> MakeColorTable(const TransferFunction& function)
{
    // Row 0 of the ramp holds the highest intensity, so the rows are read from the last one up.
    Raster ramp = function.GetRamp();
    std::vector<glm::vec4> table;
    for (int row = TransferFunction::k_rampLength - 1; row >= 0; --row)
    {
        const uint8_t* texel = ramp.GetScanLinePtr(row, 0);
        table.push_back(glm::vec4(texel[0], texel[1], texel[2], texel[3]) / 255.0f);
    }
    // Leaves exactly 256 entries: a shorter ramp is filled up with its highest colour, and a
    // longer one would be cut at that end.
    table.resize(k_tableSize, table.back());
    return table;
}
} // namespace

glm::vec3 ToDisplayColor(const glm::vec3& linear)
{
    // The clamp keeps pow away from negative bases and caps bright values, so a linear 1.5 comes
    // back from ToLinearColor as 1. A linear 0.5 is displayed as about 0.73.
    return glm::pow(glm::clamp(linear, 0.0f, 1.0f), glm::vec3(1 / k_gamma));
}

// There is no clamp here: components must not be negative, as pow is undefined for a negative base
// with this exponent.
glm::vec3 ToLinearColor(const glm::vec3& display) { return glm::pow(display, glm::vec3(k_gamma)); }

TransferFunctionPlot::TransferFunctionPlot(GUIActor& page)
    : m_histogram(RequireWidget(page, "TransferFunctionHistogram")),
      m_colorSlider(RequireWidget<MultiSlider>(page, "ColorSlider")),
      m_anchorTemplate(LoadPrototype("MultiSliderAnchorTemplate.xml", "SliderAnchor"))
{
    SetUniform(m_histogram, "u_opacityColor", GUILoader::GetInstance().GetColorVariable("AccentSolid"));
}

TransferFunctionPlot::~TransferFunctionPlot() = default;

void TransferFunctionPlot::ShowHistogram(const std::vector<glm::vec4>& bins, const glm::mat4& channelColors)
{
    // Bins beyond the 256th are left out, not merged into the others.
    const size_t count = std::min(bins.size(), k_tableSize);
    SetUniform(m_histogram, "u_binCount", int(count));
    SetUniform(m_histogram, "u_colorMatrix", channelColors);
    SetArray(m_histogram, "u_histogram[0]", std::span(bins).first(count));
}

bool TransferFunctionPlot::ShowFunction(const TransferFunction& function)
{
    ShowCurve(function);
    // Rebuilding during a drag would delete the handle being held. m_handles stays as it was, so
    // the first call after the drag still finds the difference and rebuilds.
    if (m_colorSlider.IsDragging() || function.GetColors() == m_handles)
        return false;

    m_handles = function.GetColors();
    RebuildColorAnchorWidgets();
    return true;
}

void TransferFunctionPlot::ShowCurve(const TransferFunction& function)
{
    const std::vector<glm::vec4> table = MakeColorTable(function);
    SetArray(m_histogram, "u_colors[0]", table);
    SetArray(m_colorSlider, "u_colors[0]", table);

    std::vector<glm::vec4> anchors;
    for (const auto& [position, opacity] : function.GetOpacities())
        anchors.emplace_back(position, opacity, 0, 0);
    // Only ever shortens: 70 anchors become 64, while 5 stay 5.
    anchors.resize(std::min(anchors.size(), k_mostAnchorsDrawn));
    SetUniform(m_histogram, "u_numOpacityAnchors", int(anchors.size()));
    SetArray(m_histogram, "u_opacityAnchors[0]", anchors);
}

void TransferFunctionPlot::RebuildColorAnchorWidgets()
{
    while (m_colorSlider.GetHandleCount() > 0)
        m_colorSlider.RemoveHandle(0);
    m_colorSlider.DeleteChildren();

    for (const auto& [position, color] : m_handles)
    {
        // The count before the handle is added is the anchor's index in m_handles: the first gets
        // "0", the second "1". The button carries it as its argument, so an event can be traced to
        // its anchor.
        const std::string index = std::to_string(m_colorSlider.GetHandleCount());
        GUIActor& handle = *m_colorSlider.AddHandle(m_anchorTemplate->CloneTree(), position);
        handle.SetName(index);
        RequireWidget(handle, "SliderButton").SetArgument(index);
        RequireWidget(handle, "SliderButtonBackground").SetColor(glm::vec4(ToDisplayColor(color), 1));
    }
}
