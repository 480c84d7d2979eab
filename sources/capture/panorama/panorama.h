#pragma once

#include "foundation/voxels/raster.h"

#include <array>
#include <vector>

/// Unrolls the six faces of a cube, seen from its centre, into an equirectangular picture.
class PanoramaProjection
{
public:
    enum Face
    {
        Bottom,
        Left,
        Front,
        Right,
        Back,
        Top,
        FaceCount
    };

    /// The full circle is 4 by 2 faces large. The half circle is 2 by 1, with every second row left out.
    PanoramaProjection(int faceSize, bool halfCircle);

    glm::ivec2 GetSize() const { return m_size; }

    /// Fills the rows of `picture` from `firstRow` on. It and the faces are RGB8.
    void Project(const std::array<Raster, FaceCount>& faces, Raster& picture, int firstRow) const;

private:
    struct Sample
    {
        Face face;
        glm::ivec2 pixel;
    };

    Sample Locate(double longitude, double latitude) const;

    int m_faceSize;
    glm::ivec2 m_size;
    std::vector<Sample> m_samples;
};
