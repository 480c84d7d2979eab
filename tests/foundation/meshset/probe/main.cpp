// mesh-probe FOLDER MODEL...
// Imports the models into a new project FOLDER/p and exports them again as FOLDER/0.obj and so on. It ends without
// closing the project, so that the database stays on disk for other programs to read.

#include "platform/fs.h"
#include "projectfileio/project.h"
#include "zrframework/zrlog.h"

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    LoggingFunc = [](const char* format, va_list arguments) { std::vfprintf(stderr, format, arguments); };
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
