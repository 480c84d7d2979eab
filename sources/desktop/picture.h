#pragma once

#include <glm/gtc/type_precision.hpp>

#include <optional>
#include <vector>

/// A picture for the window system, top row first.
struct Picture
{
    glm::ivec2 size;
    std::vector<glm::u8vec4> pixels;
};

/// An 8-bit colour PNG of the data archive; nothing if it is missing, damaged or of another kind.
std::optional<Picture> LoadPicture(const char* name);
