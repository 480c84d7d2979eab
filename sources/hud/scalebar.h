#pragma once

#include "geometryrenderer/geometryrenderer.h"

#include <optional>
#include <string>

class LabelTextureFactory;

/// A round length close to a given one.
struct ScaleBarLength
{
    std::string text;
    float factor = 1; ///< The round length over the given one.

    /// `length` is positive, in metres unless it is in voxels.
    static ScaleBarLength Round(double length, bool inVoxels);
};

/// Metres in one of a project's units; nothing for a unit that is not known.
std::optional<double> GetMetresPerUnit(const std::string& unit);

/// The bar and its label in the lower left corner of a capture. It has a renderer of its own, so that it appears in
/// no other view of the frame.
class ScaleBar
{
public:
    explicit ScaleBar(LabelTextureFactory* labels);

    /// Where the bar is, in front of the camera.
    static float GetDistance(const ZR::Camera& camera);

    /// The length of data that one metre at that distance covers.
    void SetValue(double value, bool inVoxels);
    void Clear() { m_label.reset(); }
    void Draw(const ZR::Camera& camera);

private:
    LabelTextureFactory* m_labels;
    GeometryRenderer m_renderer;
    std::shared_ptr<ZR::Texture> m_barTexture, m_label;
    float m_lengthFactor = 1;
};
