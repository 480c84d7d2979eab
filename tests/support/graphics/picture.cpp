/*
 * Copies the bound framebuffer into main memory, then counts, compares or saves its pixels there.
 * `Read` turns the rows over, so the rest can work from the top left.
 */
#include "support/graphics/picture.h"

#include "platform/fs.h"
#include "zrframework/zrgl/zrgl.h"

#include <glm/gtx/component_wise.hpp>
#include <glm/gtx/string_cast.hpp>
#include <stb_image_write.h>

Picture Picture::Read(glm::ivec2 size)
{
    Picture picture{size, std::vector<glm::u8vec4>(size_t(size.x) * size.y)};
    // Pixels of four bytes fit the default pack alignment of 4, so rows of any width arrive
    // without padding.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());

    const auto row = [&](int y) { return picture.pixels.begin() + ptrdiff_t(y) * size.x; };
    // OpenGL delivers the bottom row first. An odd height leaves the middle row in place: of 5
    // rows, 0 swaps with 4 and 1 with 3.
    for (int y = 0; y < size.y / 2; ++y)
        std::swap_ranges(row(y), row(y + 1), row(size.y - 1 - y));
    return picture;
}

int Picture::Count(const Filter& filter) const { return int(std::ranges::count_if(pixels, filter)); }

int Picture::CountLit(int threshold) const
{
    return Count([=](glm::ivec4 pixel) { return std::max({pixel.r, pixel.g, pixel.b}) > threshold; });
}

// Expects pictures of the same size; `at` throws if the other one has fewer pixels. A pixel counts
// once, however many channels differ.
int Picture::CountDifferent(const Picture& other, int tolerance) const
{
    int count = 0;
    // Widened to signed integers before subtracting, since bytes would wrap around: 3 - 5 would
    // become 254.
    for (size_t i = 0; i < pixels.size(); ++i)
        count += glm::compMax(glm::abs(glm::ivec4(pixels[i]) - glm::ivec4(other.pixels.at(i)))) > tolerance;
    return count;
}

void Picture::Save(const std::string& name) const
{
    const char* checkout = std::getenv("TEVORAN_SOURCE_DIR");
    const fs::path folder = fs::path(checkout ? checkout : ".") / "build" / "pictures";
    fs::create_directories(folder);

    // Dropping alpha leaves three packed bytes for each pixel, which is what the stride of 0 below
    // stands for.
    const std::vector<glm::u8vec3> colors(pixels.begin(), pixels.end());
    const std::string path = (folder / (name + ".png")).string();
    EXPECT_TRUE(stbi_write_png(path.c_str(), size.x, size.y, 3, colors.data(), 0)) << path;
}

testing::AssertionResult IsNear(glm::ivec4 actual, glm::ivec4 expected, int tolerance)
{
    if (glm::compMax(glm::abs(actual - expected)) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}
