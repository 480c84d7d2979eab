#pragma once

#include "foundation/voxels/renderschemes/transferfunction.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

class GUIActor;
class MultiSlider;

/// Shows a transfer function: its opacity as a curve over the histogram, and its colours as a ramp with handles.
class TransferFunctionPlot
{
public:
    /// `page` holds the widgets and must outlive this.
    explicit TransferFunctionPlot(GUIActor& page);
    ~TransferFunctionPlot();

    void ShowHistogram(const std::vector<glm::vec4>& bins, const glm::mat4& channelColors);
    /// Returns whether there are new handles, which have yet to be subscribed. Not from a handle's own event.
    bool ShowFunction(const TransferFunction& function);

private:
    void ShowCurve(const TransferFunction& function);
    void RebuildColorAnchorWidgets();

    GUIActor& m_histogram;
    MultiSlider& m_colorSlider;
    std::unique_ptr<GUIActor> m_anchorTemplate;
    TransferFunction::ColorAnchors m_handles; ///< What the handles were made for.
};

/// A transfer function holds linear colours; widgets take them as displayed.
glm::vec3 ToDisplayColor(const glm::vec3& linear);
glm::vec3 ToLinearColor(const glm::vec3& display);
