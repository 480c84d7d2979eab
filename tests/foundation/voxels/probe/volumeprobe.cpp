// Lets the Python tests, which bring independent encoders and decoders, reach the readers, writers and the converter.
// The log goes to standard error. Exit code 1 is a refusal; anything else but 0 is a fault.
//
//   volume-probe read SOURCE OUT [CHANNEL...]     voxels to OUT, unpadded, and a description as JSON to OUT.json;
//                                                 the source's notices to standard error, each on a line of its own
//                                                 after "notice: "
//   volume-probe box SOURCE OUT X Y Z W H D FRAME   the same for one box of one frame, read in a single call
//   volume-probe j2k CODESTREAM OUT               the same for a JPEG 2000 codestream
//   volume-probe write SOURCE OUT [CHANNEL...]    the first plane in the format that OUT's extension names
//   volume-probe convert SOURCE FOLDER X Y Z HEIGHT MEMORY    the project FOLDER/p.qzg with that geometry
//   volume-probe masks SOURCE FOLDER LABELS X Y Z HEIGHT    the same, LABELS as its masks, their statistics to
//                                                 FOLDER/masks.csv
//   volume-probe series REFERENCE OUT             the DICOM series of the reference's study to OUT, a line each:
//                                                 its key, its description and its files' names, split by tabs

#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/j2khelper/j2khelper.h"
#include "foundation/voxels/readers/dicom/dicomreader.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "projectfileio/geometry.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/masks/maskstatscalculator.h"
#include "projectfileio/project.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <fstream>
#include <map>
#include <optional>

namespace
{
DataProvider Open(const std::string& path, const std::vector<int>& channels)
{
    DirectoryDescription description;
    description.InspectByReferenceFile(path);
    DataProvider source = OpenDataSet(description);
    if (!channels.empty())
        source.SetIncludedChannels(channels);
    return source;
}

Raster ReadPlane(DataProvider& source, int z, int frame)
{
    return source.ReadBlock({0, 0, z}, {source.GetSize().x, source.GetSize().y, 1}, frame);
}

void AppendRows(std::ofstream& out, const Raster& block)
{
    for (int z = 0; z < block.GetSize().z; ++z)
        for (int y = 0; y < block.GetSize().y; ++y)
            out.write(block.Row<char>(y, z), static_cast<std::streamsize>(block.GetScanLineSize()));
}

void Describe(const std::string& out, glm::ivec3 size, int frames, const Raster& plane, glm::vec3 voxel,
              const std::string& unit)
{
    std::ofstream(out + ".json") << ZR::Format(
        R"({"shape": [%d, %d, %d, %d, %d], "type": %d, "spacing": [%.9g, %.9g, %.9g], "unit": "%s"})", frames, size.z,
        size.y, size.x, plane.GetChannelCount(), plane.GetComponentType(), voxel.x, voxel.y, voxel.z, unit.c_str());
}

bool Read(DataProvider source, const std::string& out)
{
    std::ofstream voxels(out, std::ios::binary);
    Raster plane;
    for (int frame = 0; frame < source.GetFrameCount(); ++frame)
        for (int z = 0; z < source.GetSize().z; ++z)
        {
            plane = ReadPlane(source, z, frame);
            if (!plane.Valid())
                return false;
            if (plane.GetDataType() != source.GetRasterType())
                std::abort();
            AppendRows(voxels, plane);
        }
    Describe(out, source.GetSize(), source.GetFrameCount(), plane, source.GetVoxelDimensions(), source.GetVoxelUnit());
    for (const std::string& notice : source.GetNotices())
        std::fprintf(stderr, "notice: %s\n", notice.c_str());
    return plane.Valid();
}

bool ReadBox(DataProvider source, const std::string& out, const std::vector<int>& numbers)
{
    const glm::ivec3 offset(numbers.at(0), numbers.at(1), numbers.at(2));
    const glm::ivec3 size(numbers.at(3), numbers.at(4), numbers.at(5));
    const Raster box = source.ReadBlock(offset, size, numbers.at(6));
    if (!box.Valid())
        return false;
    if (box.GetDataType() != source.GetRasterType() || box.GetSize() != size)
        std::abort();
    std::ofstream voxels(out, std::ios::binary);
    AppendRows(voxels, box);
    Describe(out, size, 1, box, source.GetVoxelDimensions(), source.GetVoxelUnit());
    return true;
}

bool ListSeries(const std::string& reference, const std::string& out)
{
    DirectoryDescription description;
    std::ofstream lines(out);
    for (const auto& [key, text] : description.InspectForDicomSeriesByReferenceFile(reference))
    {
        description.SelectDicomFilesBySeries(key);
        lines << key << '\t' << text;
        for (const std::string& path : description.GetFileList())
            lines << '\t' << fs::path(path).filename().string();
        lines << '\n';
    }
    return description.GetFileType() == DirectoryDescription::DICOM;
}

bool ReadJ2K(const std::string& path, const std::string& out)
{
    try
    {
        const std::string bytes = ZR::ReadWholeFile(path).value();
        const Raster pixels = DecodeJ2K(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).pixels;
        std::ofstream voxels(out, std::ios::binary);
        AppendRows(voxels, pixels);
        Describe(out, pixels.GetSize(), 1, pixels, glm::vec3(1), "");
        return true;
    }
    catch (const std::logic_error& error)
    {
        Print(LogError, "Cannot decode %s: %s", path.c_str(), error.what());
        return false;
    }
}

bool Write(DataProvider source, const std::string& out, const std::vector<int>& channels)
{
    const Raster plane = ReadPlane(source, 0, 0);
    if (out.ends_with(".png"))
        WritePngFile(plane, out, ZR::Location::WorkingDir);
    else if (out.ends_with(".jpg"))
        WriteJpegFile(plane, out, ZR::Location::WorkingDir, 95);
    else if (channels.empty())
        WriteTiffFile(plane, plane.GetChannelCount(), out);
    else
        WriteTiffFile(plane, plane.GetChannelCount(), channels, out);
    TaskManager::GetInstance().WaitUntilIdle();
    return fs::exists(out);
}

std::optional<ProjectIO::Project> Convert(DataProvider source, const std::string& folder,
                                          const std::vector<int>& numbers, uint64_t memoryLimit)
{
    ProjectIO::Project project = ProjectIO::CreateProject(folder, "p", true);
    project.Init(source.GetDataType(), source.GetChannelsCount(), {numbers.at(0), numbers.at(1), numbers.at(2)},
                 source.GetFrameCount(), numbers.at(3));
    ConversionDriver driver;
    driver.SetInput(source);
    driver.SetOutput(project);
    driver.SetRAMLimit(memoryLimit);
    driver.Start();
    return driver.GetError().empty() ? std::optional(project) : std::nullopt;
}

/// Paints the full-resolution mask blocks with the labels' voxels, which are read plane by plane.
bool WriteMasks(ProjectIO::Project project, DataProvider labels)
{
    const int height = project.GetPyramidHeight();
    const glm::ivec3 block = project.GetBlockSize();
    std::map<int, Raster> masks;
    for (int z = 0; z < labels.GetSize().z; ++z)
    {
        const Raster plane = ReadPlane(labels, z, 0);
        if (!plane.Valid())
            return false;
        for (int y = 0; y < plane.GetSize().y; y += block.y)
            for (int x = 0; x < plane.GetSize().x; x += block.x)
            {
                const glm::ivec3 corner(x, y, z);
                const int node = ProjectIO::GetNodeAt(corner / block, height);
                auto [mask, isNew] = masks.try_emplace(node);
                if (isNew)
                    mask->second = project.GetMaskFile().ReadBlock(0, node);
                const glm::ivec3 size = glm::min(block, plane.GetSize() - glm::ivec3(x, y, 0));
                mask->second.Place(plane.Crop({x, y, 0}, {size.x, size.y, 1}), corner % block);
            }
    }
    return std::ranges::all_of(
        masks, [&](const auto& mask) { return project.GetMaskFile().WriteBlock(0, mask.first, mask.second); });
}

bool MeasureMasks(DataProvider source, const std::string& folder, const std::vector<int>& numbers, DataProvider labels)
{
    const std::optional<ProjectIO::Project> project = Convert(source, folder, numbers, uint64_t{1} << 30);
    if (!project || !WriteMasks(*project, labels))
        return false;
    MaskStatsCalculator calculator(*project);
    return calculator.Calculate("default", true) && calculator.ExportResultsToCSV(folder + "/masks.csv");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    LoggingFunc = [](const char* format, va_list arguments) { std::vfprintf(stderr, format, arguments); };

    DICOMReader::RegisterDecoderCodecs();

    const std::string verb = argv[1];
    std::vector<int> numbers;
    for (int i = verb == "masks" ? 5 : 4; i < argc; ++i)
        numbers.push_back(std::stoi(argv[i]));

    if (verb == "read")
        return !Read(Open(argv[2], numbers), argv[3]);
    if (verb == "box")
        return !ReadBox(Open(argv[2], {}), argv[3], numbers);
    if (verb == "series")
        return !ListSeries(argv[2], argv[3]);
    if (verb == "j2k")
        return !ReadJ2K(argv[2], argv[3]);
    if (verb == "write")
        return !Write(Open(argv[2], {}), argv[3], numbers);
    if (verb == "convert")
        return !Convert(Open(argv[2], {}), argv[3], numbers, numbers.at(4));
    if (verb == "masks")
        return !MeasureMasks(Open(argv[2], {}), argv[3], numbers, Open(argv[4], {}));
    return 2;
}
