#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dicom
{
/// Image Orientation (Patient): the directions of a file's rows and of its columns; zero where it has none.
struct Orientation
{
    glm::vec3 rows{0};
    glm::vec3 columns{0};
};

/// What the planes of every file of a volume share.
struct Shape
{
    int32_t columns = 0;
    int32_t rows = 0;
    uint32_t bitsAllocated = 0;
    uint32_t samplesPerPixel = 1;

    bool operator==(const Shape&) const = default;
};

/// One file of a series, as far as its place in the stack goes.
struct Slice
{
    std::string path;
    int32_t instance = 0;
    /// Image Position (Patient), where the file has one.
    std::optional<glm::vec3> position;
    /// Slice Location, where the file has one.
    std::optional<float> location;
    /// Its planes, which follow one another from its position on.
    int32_t frames = 1;
    Orientation orientation;
    Shape shape;
};

/// The files of a series in the order of their planes, and how far apart those lie.
struct SliceStack
{
    std::vector<std::string> files;
    /// Of each of the files, in their order.
    std::vector<int32_t> frames;
    /// In millimetres; 0 where the files tell nothing of it, and 1 for a single file.
    float spacing = 0;
    /// Where the planes do not lie one spacing apart, as the user should be told.
    std::vector<std::string> notices;
};

/// The direction in which the planes of a file of this Image Orientation (Patient) follow one another: the cross
/// product of its rows' and its columns' directions. Along z where the orientation is missing, degenerate or beyond
/// what a float holds.
glm::vec3 FindSliceNormal(glm::vec3 rowDirection, glm::vec3 columnDirection);

/// Where a position lies along the normal, in double precision, which no product of such floats overflows.
double MeasureAlong(glm::vec3 position, glm::vec3 normal);

/// Orders the slices by their position along `normal`, those that share one by instance number, where every file has
/// a position; else all by instance number. The spacing is the usual step from one plane to the next between the
/// positions, else that between the slice locations of the slice acquired first and its neighbour. Slices that share
/// a position, lack one or lie further apart or closer are told.
SliceStack StackSlices(std::vector<Slice> slices, glm::vec3 normal);
} // namespace Dicom
