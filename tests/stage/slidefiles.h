#pragma once

#include "core.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/raster.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <boost/filesystem/path.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstring>
#include <string>

/// Slides for the previews: pictures in the folder where the supplemental library keeps its files.
namespace SlideFiles
{
inline boost::filesystem::path Folder()
{
    return ZR::FileSystem::GetAbsolutePath("", ZR::Location::ProgramData) / "supplemental";
}

inline Raster Filled(glm::ivec2 size, glm::u8vec4 color)
{
    Raster picture = Raster::ConstructEmpty(Raster::RGBA8, {size, 1});
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            std::memcpy(picture.Row<uint8_t>(y) + 4 * x, &color, 4);
    return picture;
}

inline std::string PNGOf(const Raster& picture)
{
    const std::vector<uint8_t> png = Raster2PNG(picture);
    return {png.begin(), png.end()};
}

/// Lists every file of the folder as the slides, in their order.
inline void Activate(Core& core)
{
    SupplementalLibrary& library = *core.GetSupplementalLibrary();
    library.ReloadLibrary();
    library.SetActiveFilesList("");
}
} // namespace SlideFiles
