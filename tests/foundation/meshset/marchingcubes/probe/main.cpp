// mc-probe MASK BLOCKS [simplify] [components] > MESHES
// Meshes an 8-bit mask of BLOCKS cubed blocks. MASK holds the size in three 32-bit integers, then the voxels, x
// fastest. Writes each mesh as its vertex and triangle counts in 64 bits, its positions in 32-bit floats and its
// indices in 64-bit integers.

#include "support/data/maskvolumes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
Raster ReadMask(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    glm::ivec3 size;
    file.read(reinterpret_cast<char*>(&size), sizeof size);
    const std::vector<char> voxels{std::istreambuf_iterator<char>(file), {}};
    if (!file || voxels.size() != size_t(size.x) * size.y * size.z)
        throw std::runtime_error("A mask of the wrong size");

    Raster mask = Raster::ConstructEmpty(Raster::R8, size);
    for (int row = 0; row < size.y * size.z; ++row)
        std::memcpy(mask.Row<uint8_t>(row % size.y, row / size.y), &voxels[size_t(row) * size.x], size.x);
    return mask;
}

void Write(const MarchingCubesMesh& mesh)
{
    const uint64_t counts[] = {mesh.vertexCount, mesh.triangleCount};
    std::fwrite(counts, sizeof counts, 1, stdout);
    for (const MarchingCubesVertex& vertex : mesh.vertices)
        std::fwrite(&vertex.position, sizeof vertex.position, 1, stdout);
    std::fwrite(mesh.indices.data(), sizeof(int64_t), mesh.indices.size(), stdout);
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> options(argv + 3, argv + argc);
    const auto has = [&](const char* option) { return std::ranges::find(options, option) != options.end(); };
    const bool withComponents = has("components");
    const auto mesh = MaskVolumes::Mesh(ReadMask(argv[1]), std::atoi(argv[2]), has("simplify"), withComponents);
    if (!withComponents)
        Write(*mesh);
    for (const auto& part : withComponents ? MarchingCubes::SplitIntoComponents(*mesh)
                                           : decltype(MarchingCubes::SplitIntoComponents(*mesh)){})
        Write(*part);
}
