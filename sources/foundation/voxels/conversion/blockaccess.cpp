/*
 * Reads boxes of voxels out of a project's block pyramid and maps its node numbers to places.
 * `GetCustomBlock` first has `FindBoxRefusal` check the request, then lets `AssembleBlocks` work
 * out the cells touched and fetch each through a callback, which also notes damaged blocks. The
 * two `FillTable` functions walk the same numbering, in which node n has its first child at n
 * times the tree order plus 1.
 */
#include "foundation/voxels/conversion/blockaccess.h"

#include "foundation/voxels/conversion/voxelbox.h"
#include "projectfileio/project.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <algorithm>

namespace
{
bool HasChildren(int treeOrder, int node, int nodeCount)
{
    // Only the first child is tested, so siblings are taken to exist together. With order 8 and 73
    // nodes, node 8 has its first child at 65, while node 9 would need 73 and is a leaf. The
    // 64-bit product cannot overflow.
    return treeOrder > 1 && node >= 0 && int64_t{treeOrder} * node + 1 < nodeCount;
}

glm::ivec3 Truncate(const glm::vec3& vector)
{
    // Converting a float beyond the range of int is undefined, and at 2^29 an offset plus a size
    // still fits. NaN becomes 0.
    constexpr float k_far = 1 << 29;
    return glm::clamp(glm::mix(vector, glm::vec3(0), glm::isnan(vector)), -k_far, k_far);
}
} // namespace

glm::vec3 GetBlockOffset(ProjectIO::Project project, int, int depth, int path)
{
    const auto treeOrder = static_cast<unsigned>(project.GetTreeK());
    glm::vec3 cell(0);
    float weight = 1;
    // The last digit of the path in base `treeOrder` is the deepest split and weighs one block;
    // each digit above it weighs twice as much. For order 8, path 10 at depth 2 gives mask 2 plus
    // twice mask 1.
    for (auto digits = static_cast<unsigned>(path); depth > 0 && digits != 0; --depth, digits /= treeOrder, weight *= 2)
        cell += weight * glm::vec3(Raster::GetMask(static_cast<int>(digits % treeOrder)));
    return cell * glm::vec3(project.GetBlockSize());
}

Raster AssembleBlocks(const ProjectIO::Geometry& geometry, Raster::DataType type, int depth, const glm::vec3& offset,
                      const glm::vec3& size, const std::function<Raster(int node)>& getBlock)
{
    const glm::ivec3 blockSize = geometry.blockSize;
    if (!QZCHECK(blockSize.x > 0 && depth >= 0 && depth <= geometry.pyramidHeight,
                 "The project has no blocks at depth %d", depth))
        return {};

    const VoxelBox wanted = VoxelBox::At(Truncate(offset), Truncate(size));
    Raster result = Raster::ConstructEmpty(type, wanted.GetSize());
    // The volume doubles in blocks with each depth. Clipping to it also makes the coordinates
    // non-negative, so the divisions below round down.
    const VoxelBox inside = wanted.Intersect({glm::ivec3(0), blockSize << depth});
    if (inside.IsEmpty())
        return result;

    // The last voxel, not the end, picks the last cell: with blocks of 64, voxels 50 to 130 touch
    // cells 0 to 2, but 50 to 128 only 0 and 1.
    VoxelBox{inside.begin / blockSize, (inside.end - 1) / blockSize + 1}.ForEach([&](glm::ivec3 cell) {
        const Raster block = getBlock(ProjectIO::GetNodeAt(cell, depth));
        const VoxelBox shared = inside.Intersect(VoxelBox::At(cell * blockSize, blockSize));
        // The shared part has one offset in the block and another in the result. For a box from
        // 50, cell 1 of size 64 is read from 0 and written at 14. An invalid block leaves its part
        // as it was constructed.
        if (block.Valid())
            result.CopyFrom(block, shared.begin - cell * blockSize, shared.GetSize(), shared.begin - wanted.begin);
    });
    return result;
}

std::optional<std::string> FindBoxRefusal(const ProjectIO::Project& project, int frame, int depth)
{
    const ProjectIO::Geometry geometry = project.GetGeometry();
    if (geometry.blockSize.x <= 0)
        return "The project holds no voxels";
    if (frame < 0 || frame >= project.GetFrameCount())
        return ZR::Format("The project has no frame %d: it has %d", frame, project.GetFrameCount());
    if (depth < 0 || depth > geometry.pyramidHeight)
        return ZR::Format("The project has no depth %d: its depths are 0 to %d", depth, geometry.pyramidHeight);
    return std::nullopt;
}

Raster GetCustomBlock(ProjectIO::Project project, int frame, int depth, const glm::vec3& offset, const glm::vec3& size,
                      bool synchronous)
{
    if (const std::optional<std::string> refusal = FindBoxRefusal(project, frame, depth))
    {
        Print(LogError, "Cannot read a box of the project: %s", refusal->c_str());
        return {};
    }

    bool isDamaged = false;
    const Raster box =
        AssembleBlocks(project.GetGeometry(), project.GetRasterType(), depth, offset, size, [&](int node) {
            const Raster block = project.GetBlockSynchronous(frame, node, {}, true);
            // One damaged block does not stop the others from being read; the flag is judged after
            // the whole box is assembled.
            isDamaged |= !block.Valid();
            return block;
        });
    return isDamaged && synchronous ? Raster() : box;
}

uint8_t GetMaxValue(Raster& raster, const glm::ivec3& from, const glm::ivec3& to)
{
    const glm::ivec3 bytes(raster.GetScanLineSize(), raster.GetSize().y, raster.GetSize().z);
    const VoxelBox box = VoxelBox{from, to}.Intersect({glm::ivec3(0), bytes});
    // `std::max_element` over an empty row would return its end, which must not be read.
    if (!raster.Valid() || box.IsEmpty())
        return 0;

    uint8_t maximum = 0;
    for (int z = box.begin.z; z < box.end.z; ++z)
        for (int y = box.begin.y; y < box.end.y; ++y)
        {
            const uint8_t* row = raster.GetScanLinePtr(y, z);
            // Bytes are compared, not voxels: a 16-bit value of 0x0180 counts as 0x80.
            maximum = std::max(maximum, *std::max_element(row + box.begin.x, row + box.end.x));
        }
    return maximum;
}

void FillTable(int treeOrder, std::map<glm::ivec3, int, comparator>& table, int node, int depth, glm::ivec3 origin,
               int nodeCount, int size)
{
    if (!HasChildren(treeOrder, node, nodeCount))
    {
        table[origin] = node;
        return;
    }
    // A child spans half its parent: 512 for a size of 1024 at depth 0. The clamp keeps the shift
    // within the width of an int.
    const int childSize = size >> std::clamp(depth + 1, 0, 31);
    for (int child = 0; child < treeOrder; ++child)
        FillTable(treeOrder, table, treeOrder * node + 1 + child, depth + 1,
                  origin + childSize * Raster::GetMask(child % 8), nodeCount, size);
}

void FillTable(int treeOrder, std::map<int, glm::ivec4>& table, int node, int depth, glm::ivec3 coordinate,
               int nodeCount)
{
    // Inner nodes are entered as well as leaves. Cells double with each level, so the children of
    // cell 1 start at cell 2 on that axis.
    table[node] = glm::ivec4(coordinate, depth);
    if (HasChildren(treeOrder, node, nodeCount))
        for (int child = 0; child < treeOrder; ++child)
            FillTable(treeOrder, table, treeOrder * node + 1 + child, depth + 1,
                      2 * coordinate + Raster::GetMask(child % 8), nodeCount);
}
