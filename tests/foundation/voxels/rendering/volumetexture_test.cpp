/*
 * Checks that label volumes come back from a texture byte for byte, and that a texture of fixed
 * storage can still be reset or filled with another size. Such a change has to give the object a
 * new texture, while copies keep the old one and its contents.
 */
#include "foundation/voxels/raycasting/volumetexture.h"
#include "support/graphics/gltest.h"

namespace
{
using VolumeTextures = GLTest;

// The values rise by 7 from voxel to voxel, so a shifted row or slice shows up in the comparison.
Raster Labels(glm::ivec3 size)
{
    Raster labels = Raster::ConstructUninitialized(Raster::R16, size);
    auto* values = reinterpret_cast<uint16_t*>(labels.GetData());
    for (size_t i = 0; i < labels.GetDataSize() / sizeof(uint16_t); ++i)
        values[i] = uint16_t(i * 7);
    return labels;
}

bool HaveTheSameBytes(const Raster& a, const Raster& b)
{
    // std::equal takes its length from a alone, so the sizes are compared first. The sample type
    // is not compared and has to agree.
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetDataSize(), b.GetData());
}

TEST_F(VolumeTextures, AFixedTextureTakesAnyLaterUploadAsANewTexture)
{
    const Raster labels = Labels({6, 5, 3});
    VolumeTexture texture;
    texture.UploadFixed(labels, false);
    EXPECT_TRUE(texture.IsValid());
    EXPECT_EQ(texture.GetSize(), glm::ivec3(6, 5, 3));
    EXPECT_TRUE(HaveTheSameBytes(texture.DownloadLabels(), labels));

    // Storage that cannot change would refuse this with an error, which fails the test.
    const VolumeTexture copy = texture;
    texture.ResetToPlaceholder();
    EXPECT_FALSE(texture.IsValid());
    EXPECT_NE(texture.GetTextureID(), copy.GetTextureID());
    EXPECT_TRUE(HaveTheSameBytes(copy.DownloadLabels(), labels));

    const Raster larger = Labels({8, 9, 9});
    texture.UploadLabels(larger);
    EXPECT_TRUE(HaveTheSameBytes(texture.DownloadLabels(), larger));
}
} // namespace
