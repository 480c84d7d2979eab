#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

/// Pixels as they are stored, 0 to 255. (0, 0) is the top left.
struct Picture
{
    using Filter = std::function<bool(glm::ivec4)>;

    glm::ivec2 size{0};
    std::vector<glm::u8vec4> pixels;

    /// Reads the lower left corner of the framebuffer that is bound for reading.
    static Picture Read(glm::ivec2 size);

    glm::ivec4 At(int x, int y) const { return pixels.at(size_t(y) * size.x + x); }
    glm::ivec4 Center() const { return At(size.x / 2, size.y / 2); }

    int Count(const Filter& filter) const;
    /// Pixels whose red, green or blue exceeds the threshold.
    int CountLit(int threshold = 8) const;
    /// Pixels that differ from the other picture's by more than the tolerance in some channel.
    int CountDifferent(const Picture& other, int tolerance = 2) const;

    /// Writes build/pictures/<name>.png, without alpha, for a person to look at.
    void Save(const std::string& name) const;
};

/// Whether no channel differs by more than the tolerance: EXPECT_TRUE(IsNear(picture.At(3, 4), {255, 0, 0, 255})).
testing::AssertionResult IsNear(glm::ivec4 actual, glm::ivec4 expected, int tolerance = 2);
