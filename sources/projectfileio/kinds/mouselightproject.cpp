/*
 * Serves a volume from a folder tree of TIFF stacks that a JSON description points to. `Open`
 * takes block size, channels and data type from the root's stack, so that file must be readable.
 * After that a node number alone leads to its file through `GetBlockPath`, and `ReadBlock` opens
 * the stack anew on each call and holds it to the root's format.
 */
#include "projectfileio/kinds/mouselightproject.h"

#include "foundation/voxels/readers/tiffreader.h"
#include "online/http/urlresponse.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include <stdexcept>

namespace ProjectIO
{
namespace
{
/// Any file that is no project ends up here, and most are far too large to try as JSON.
constexpr uintmax_t k_maxDescriptionSize = 1 << 20;

Json::Value ReadDescription(const fs::path& path)
{
    Print(LogInfo, "Reading projectFile: %s", path.c_str());
    if (!fs::is_regular_file(path))
    {
        Print(LogError, "Missing file: %s", path.c_str());
        throw std::runtime_error("There is no project there.");
    }

    Json::Value description;
    if (fs::file_size(path) > k_maxDescriptionSize ||
        !WebUtils::ParseJson(ZR::ReadWholeFile(path).value_or(""), description) || !description.isObject())
    {
        QZERROR("Error parsing json file\n");
        throw std::runtime_error("It is neither a project nor a MouseLight description.");
    }
    return description;
}

// An absent list gives zeros, since JsonCpp looks up null elements in a null value and reads them
// as 0.
glm::vec3 ToVector(const Json::Value& list) { return {list[0].asFloat(), list[1].asFloat(), list[2].asFloat()}; }
} // namespace

bool MouselightProject::Open(const fs::path& path)
{
    return TryToOpen(path, [&] {
        const Json::Value description = ReadDescription(path);
        const int levels = description["levels"].asInt();
        m_blockFileName = description["block_filename"].asString();
        m_tracingOffset = ToVector(description["swc_offset_um"]) - ToVector(description["origin_um"]);
        if (levels < 1 || !ZR::IsPlainFileName(m_blockFileName))
            throw std::runtime_error("It lacks \"levels\", or a plain \"block_filename\".");

        TIFFReader root;
        root.OpenFile(GetBlockPath(0).string());
        // There is a single frame, and `levels` counts the root, so 3 levels make a pyramid height
        // of 2.
        Adopt({root.GetSize(), 1, levels - 1, root.GetChannelsCount(), root.GetDataType()},
              ToVector(description["voxelsize_used_um"]), "μm");
    });
}

// Nodes are numbered breadth first from the root at 0. The loop climbs to the root and puts each
// folder in front: node 10 gives folder (10 - 1) % 8 + 1 = 2 and parent 1, which gives folder 1
// and parent 0, so its stack lies in 1/2.
fs::path MouselightProject::GetBlockPath(int node) const
{
    fs::path path = m_blockFileName;
    for (; node > 0; node = (node - 1) / k_treeK)
        path = std::to_string((node - 1) % k_treeK + 1) / path;
    return m_paths.voxels.parent_path() / path;
}

bool MouselightProject::DoesBlockExist(int path, int timePoint)
{
    boost::system::error_code ignored;
    return m_status == PS_VALID && timePoint == 0 && path >= 0 && fs::is_regular_file(GetBlockPath(path), ignored);
}

Raster MouselightProject::ReadBlock(BlockKey key)
{
    const MainHeader header = GetHeader();
    Raster block = Raster::ConstructEmpty(header.GetRasterType(), header.blockSize);
    if (!DoesBlockExist(key.node, key.frame))
        return block;

    TIFFReader stack;
    stack.OpenFile(GetBlockPath(key.node).string());
    if (stack.GetSize() != header.blockSize || stack.GetRasterType() != header.GetRasterType())
        throw std::runtime_error("Its size or data type is not that of the root.");

    for (int z = 0; z < header.blockSize.z; ++z)
    {
        const Raster plane = stack.ReadBlock({0, 0, z}, {header.blockSize.x, header.blockSize.y, 1}, 0);
        if (!plane.Valid())
            throw std::runtime_error("A plane can not be read.");
        block.Place(plane, {0, 0, z});
    }
    return block;
}

// Puts the origin at the volume's centre. With an offset of 60 and an extent of 200, the shift is
// 60 - 100 = -40, so tracing coordinate 40 lands on 0.
glm::mat4 MouselightProject::GetSWCTransform()
{
    return glm::translate(glm::mat4(1.0f), m_tracingOffset - 0.5f * GetProjectDimensions(GetVoxelSize()));
}
} // namespace ProjectIO
