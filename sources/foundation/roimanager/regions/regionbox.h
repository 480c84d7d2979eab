#pragma once

#include "foundation/records/roimeta.h"

#include <glm/glm.hpp>

#include <cstdint>

/// The geometry of a region's box. A box is its lower and its upper corner.
namespace RegionBox
{
using Box = Records::RoiMeta::aabbf;
using Edge = std::pair<glm::vec3, glm::vec3>;

constexpr int k_cornerCount = 8;
constexpr int k_edgeCount = 12;

/// The box between any two opposite corners.
Box Span(const glm::vec3& a, const glm::vec3& b);
Box Clamp(const Box& box, const Box& bounds);
/// In coordinates in which `bounds` runs from 0 to 1.
Box Normalize(const Box& box, const Box& bounds);
/// All zeros stand for no box.
bool IsZero(const Box& box);

/// Set in the index of a corner that lies on the upper side of that axis.
constexpr int GetCornerBit(int axis) { return 4 >> axis; }

glm::vec3 GetCorner(const Box& box, int index);
Edge GetEdge(const Box& box, int index);
glm::vec3 GetMidpoint(const Edge& edge);

/// The box about the same centre that touches at most `capacity` blocks wherever it lies, but is no smaller than one
/// block. The longest sides give way first. A box that fits is returned as it is.
Box ShrinkToBlocks(const Box& box, const glm::vec3& blockSize, int64_t capacity);
} // namespace RegionBox
