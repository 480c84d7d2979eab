// mesh-probe FOLDER MODEL...
// Imports the models into a new project FOLDER/p and exports them again as FOLDER/0.obj and so on. It ends without
// closing the project, so that the database stays on disk for other programs to read.
//
// mesh-probe split MODEL FOLDER PX PY PZ NX NY NZ [PX PY PZ NX NY NZ]...
// mesh-probe merge FIRST SECOND MERGED
// Cuts a model by each plane through P with normal N into FOLDER/K_p.obj and FOLDER/K_n.obj, or joins two models,
// and writes the results as OBJ with their colours and texture coordinates. Prints a line for each result: its file,
// its index width in bytes, its vertex count.

#include "foundation/meshset/formats/meshfiles.h"
#include "foundation/meshset/geometry/meshsplit.h"
#include "platform/fs.h"
#include "projectfileio/project.h"
#include "zrframework/zrlog.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string_view>
#include <thread>

namespace
{
MeshGeometry Load(const char* path) { return MeshGeometry::FromAttributes(MeshFiles::LoadOBJ(path).attributes); }

/// Every vertex has its own texture coordinates, so that a face's corners name both by one number.
void Write(const MeshGeometry& mesh, const std::string& path)
{
    std::ofstream file(path);
    file.precision(9);
    const int stride = mesh.stride;
    for (int i = 0; i < mesh.GetVertexCount(); ++i)
    {
        const float* words = &mesh.vertices[size_t(i) * stride];
        file << "v " << words[0] << ' ' << words[1] << ' ' << words[2];
        if (VertexLayout::HasColors(stride))
        {
            uint8_t color[4];
            std::memcpy(color, &words[VertexLayout::k_colorWord], sizeof color);
            for (int c = 0; c < 3; ++c)
                file << ' ' << (color[c] + 0.5f) / 255;
        }
        file << '\n';
        if (VertexLayout::HasTexture(stride))
            file << "vt " << words[stride - 2] << ' ' << words[stride - 1] << '\n';
    }
    for (int i = 0; i + 2 < mesh.GetIndexCount(); i += 3)
    {
        file << 'f';
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t corner = mesh.GetIndex(i + k) + 1;
            file << ' ' << corner;
            if (VertexLayout::HasTexture(stride))
                file << '/' << corner;
        }
        file << '\n';
    }
    std::printf("%s %d %d\n", path.c_str(), mesh.indices32.empty() ? 2 : 4, mesh.GetVertexCount());
}

int Split(std::span<char*> arguments)
{
    constexpr size_t k_planeNumbers = 6;
    if (arguments.size() < 2 + k_planeNumbers || (arguments.size() - 2) % k_planeNumbers != 0)
        return 2;
    const MeshGeometry source = Load(arguments[0]);
    const fs::path folder = arguments[1];
    for (size_t first = 2, k = 0; first < arguments.size(); first += k_planeNumbers, ++k)
    {
        const auto number = [&](size_t i) { return std::stof(arguments[first + i]); };
        const MeshSplit::Plane plane{{number(0), number(1), number(2)}, {number(3), number(4), number(5)}};
        const MeshSplit::Halves halves = MeshSplit::SplitMeshByPlane(source, plane);
        Write(halves.positive, (folder / (std::to_string(k) + "_p.obj")).string());
        Write(halves.negative, (folder / (std::to_string(k) + "_n.obj")).string());
    }
    return 0;
}

int Merge(std::span<char*> arguments)
{
    if (arguments.size() != 3)
        return 2;
    Write(MeshSplit::MergeMeshes(Load(arguments[0]), Load(arguments[1])), arguments[2]);
    return 0;
}

int ImportAndExport(int argc, char** argv)
{
    const fs::path folder = argv[1];
    ProjectIO::Project project = ProjectIO::CreateProject(folder, "p");
    project.Init(ProjectIO::UINT8, ProjectIO::SingleChannel, glm::ivec3(8), 1, 0);
    const std::string experiment = project.GetCurrentExperiment();

    const std::vector<fs::path> models(argv + 2, argv + argc);
    std::string names, targets;
    for (size_t i = 0; i < models.size(); ++i)
    {
        names += models[i].filename().string() + "\r\n";
        targets += (folder / (std::to_string(i) + ".obj")).string() + "\r\n";
    }
    if (!project.ImportMeshOBJsSync(experiment, models) || !project.ExportMeshOBJs(experiment, names, targets))
        return 1;
    while (project.GetMeshIOPercentage() < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::_Exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    LoggingFunc = [](const char* format, va_list arguments) { std::vfprintf(stderr, format, arguments); };
    const std::span<char*> arguments(argv + 1, argc - 1);
    if (arguments.size() > 1 && arguments[0] == std::string_view("split"))
        return Split(arguments.subspan(1));
    if (arguments.size() > 1 && arguments[0] == std::string_view("merge"))
        return Merge(arguments.subspan(1));
    return ImportAndExport(argc, argv);
}
