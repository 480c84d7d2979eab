#include "zrframework/zrgui/zrguihistogram.h"

#include "zrframework/zrmaterials/zrmaterial.h"

#include <algorithm>

void Histogram::UpdateMaterial(ZR::MaterialInstance& material)
{
    GUIActor::UpdateMaterial(material);
    material.Set("u_colorMatrix", m_colorMatrix);
    material.Set("u_xThresholds", m_xThresholds);
    material.Set("u_binCount", static_cast<int>(std::min(m_bins.size(), k_binCount)));
    if (m_bins.empty())
        return;

    // A material carries only the first element of an array, and sends it again when it is bound.
    material.Set("u_histogram[0]", m_bins.front());
    material.GetProgram()->Use();
    material.GetProgram()->SetUniform("u_histogram[0]", std::span<const glm::vec4>(m_bins));
}
