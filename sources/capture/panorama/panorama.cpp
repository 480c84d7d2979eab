/*
 * Turns six cube faces into a longitude and latitude picture through a table built once. The
 * constructor walks the picture's pixels row by row and has Locate find the face that each
 * direction hits, and the pixel there. Project only copies along that table in the same order, so
 * one object can serve many frames of the same face size.
 */
#include "capture/panorama/panorama.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
using enum PanoramaProjection::Face;
using std::numbers::pi;

constexpr size_t k_bytesPerPixel = 3;

/// `tolerance` moves every edge a little, so that a direction on an edge falls inside one face.
PanoramaProjection::Face ChooseFace(double longitude, double latitude, double tolerance)
{
    const double shifted = longitude + tolerance;
    PanoramaProjection::Face side = Back;
    double centre = pi;
    if (std::abs(shifted) < pi / 4)
        side = Front, centre = 0;
    else if (std::abs(shifted) < 3 * pi / 4)
        side = shifted > 0 ? Right : Left, centre = std::copysign(pi / 2, shifted);

    // A side face reaches up to 45 degrees of latitude at its centre, but only about 35.3 at its
    // corners, where the cosine is 0.707.
    const double rim = std::atan(std::cos(longitude - centre));
    if (std::abs(latitude) > rim)
        return latitude > 0 ? Top : Bottom;
    return side;
}

/// From -1 to 1.
glm::dvec2 ProjectOnto(PanoramaProjection::Face face, const glm::dvec3& d)
{
    // Dividing by the axis that the face looks along puts the point on the cube. On Left, Back and
    // Bottom that axis is negative, which the signs of the numerators allow for.
    switch (face)
    {
    case Front:
        return glm::dvec2(d.z, d.y) / d.x;
    case Right:
        return glm::dvec2(-d.x, d.y) / d.z;
    case Left:
        return glm::dvec2(-d.x, -d.y) / d.z;
    case Back:
        return glm::dvec2(d.z, -d.y) / d.x;
    case Top:
        return glm::dvec2(d.z, -d.x) / d.y;
    default:
        return glm::dvec2(-d.z, -d.x) / d.y;
    }
}
} // namespace

PanoramaProjection::PanoramaProjection(int faceSize, bool halfCircle)
    : m_faceSize(faceSize), m_size(glm::ivec2(2, 1) * faceSize * (halfCircle ? 1 : 2))
{
    const glm::dvec2 reach(halfCircle ? pi / 2 : pi, pi / 2);
    m_samples.reserve(size_t(m_size.x) * m_size.y);
    for (int row = 0; row < m_size.y; ++row)
    {
        for (int column = 0; column < m_size.x; ++column)
        {
            // Row 0 looks straight down, as rasters begin with the bottom row. With faces of 512,
            // the full circle has 2048 columns, and column 1024 is longitude 0.
            const glm::dvec2 angles = (2.0 * glm::dvec2(column, row) / glm::dvec2(m_size) - 1.0) * reach;
            m_samples.push_back(Locate(angles.x, angles.y));
        }
    }
}

PanoramaProjection::Sample PanoramaProjection::Locate(double longitude, double latitude) const
{
    const Face face = ChooseFace(longitude, latitude, pi / 40 / m_faceSize);
    const glm::dvec3 direction(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                               std::cos(latitude) * std::sin(longitude));
    const glm::ivec2 pixel((ProjectOnto(face, direction) + 1.0) * (m_faceSize / 2.0));
    // A coordinate of exactly 1 gives m_faceSize, one past the last pixel.
    return {face, glm::clamp(pixel, 0, m_faceSize - 1)};
}

void PanoramaProjection::Project(const std::array<Raster, FaceCount>& faces, Raster& picture, int firstRow) const
{
    const Sample* sample = m_samples.data();
    for (int row = 0; row < m_size.y; ++row)
    {
        uint8_t* target = picture.Row<uint8_t>(firstRow + row);
        for (int column = 0; column < m_size.x; ++column, ++sample, target += k_bytesPerPixel)
        {
            const uint8_t* source = faces[sample->face].Row<uint8_t>(sample->pixel.y);
            std::memcpy(target, source + sample->pixel.x * k_bytesPerPixel, k_bytesPerPixel);
        }
    }
}
