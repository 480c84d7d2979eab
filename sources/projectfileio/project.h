#pragma once

#include "foundation/memorymanagement/memoryreserver.h"
#include "foundation/voxels/raster.h"
#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/geometry.h"

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SWCP
{
struct Graph;
}

namespace ProjectIO
{
class MaskFile;
class ProjectImplInterface;
typedef std::shared_ptr<ProjectImplInterface> ProjectImplInterfacePtr;

enum ProjectStatus : int32_t
{
    PS_INVALID,
    PS_VALID,
    /// From `Init` until the conversion is finalised.
    PS_CONVERTING
};

/// A handle of one project on disk: an octree of voxel blocks per frame, and a database of everything else
/// (docs/project-format.md). Copies share the project, which is saved and closed when the last of them goes. Any
/// thread may call any member.
///
/// Annotations are grouped by experiment. A member that takes an experiment first makes it the current one; if it is
/// not registered, an assertion fails and the member returns false, zero or nothing.
class Project
{
public:
    /// An invalid project, which costs no thread and no file.
    Project();
    Project(ProjectImplInterfacePtr implementation);
    virtual ~Project();
#ifndef SWIG
    /// A handle is never empty, so a move is a copy.
    Project(const Project&) = default;
    Project& operator=(const Project&) = default;
#endif

    /// Unopened projects of the three kinds.
    static Project CreateTestProject();
    static Project CreateImaris();
    static Project CreateMouselight();

    /// Finishes the queued writes, saves index and database and stops the workers. Later use starts them again.
    void Close();
    /// Returns when every queued read and write is done.
    void Wait();

    // What the project is

    ProjectStatus GetStatus() const;
    std::string GetProjectName() const;
    boost::filesystem::path GetPathToQzgFile() const;
    /// Identifies the voxels as first converted; 256 zero bytes for a standard project that has none.
    std::string GetProjectHash() const;
    DBAccessor GetDBAccessor() const;

    DataType GetDataType() const;
    Channels GetChannelCount() const;
    int GetFrameCount() const;
    /// Zero until the project has a geometry.
    glm::ivec3 GetBlockSize() const;
    /// The levels below the root.
    int GetPyramidHeight() const;
    int GetTreeK() const;

    /// The padded extent, in the voxel unit and in voxels.
    glm::vec3 GetProjectDimensions() const;
    glm::ivec3 GetProjectDimensionsInUnitVoxels() const;
    glm::vec3 GetVoxelSize() const;
    void SetVoxelSize(glm::vec3 size);
    std::string GetVoxelUnit() const;
    /// Micrometres are stored as UTF-8 "μm", however they are spelt.
    void SetVoxelUnit(const std::string& unit);
    glm::mat4 GetSWCTransform();

    // Reading blocks. A block is shared with the cache, so its voxels must not be changed. One that was never written
    // reads as zeros.

    /// The block if it is in the cache; otherwise an invalid raster, and with `load`, or if it has been asked for
    /// before, a read is queued. Never waits for the disk. A damaged block is logged and arrives as zeros.
    Raster GetBlock(int frame, int blockPath, bool load);
    /// Reads on this thread; invalid if the block is damaged. The raster takes its bytes out of `reservation`, unless
    /// that is empty.
    Raster GetBlockSynchronous(int frame, int blockPath, MemoryReservation reservation, bool keepInCache);
    bool DoesBlockExist(int frame, int blockPath);

    MemoryReserver GetReserver();
    size_t GetCacheSize();
    size_t GetMaxCacheSize();
    void SetMaxCacheSize(size_t bytes);
    void SetMinCacheSize(size_t bytes);

    // Writing blocks

    /// Starts the first conversion of a project that holds no blocks. Until `FinilizeConversion` the file is marked,
    /// and would open as invalid.
    void Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount, int pyramidHeight);
    /// Queues the block for compressing and appending; it can be read at once. The voxels must not change meanwhile.
    bool AddBlock(Raster block, int frame, int blockPath, MemoryReservation reservation, bool keepInCache);
    /// Writes index, hash and database snapshot. Afterwards the status is `PS_VALID`, or `PS_INVALID` if any write of
    /// the conversion failed.
    void FinilizeConversion();

#ifndef SWIG
    /// As above. A worker asks `stillNeeded` before it reads; the callable must not own a handle of this project.
    Raster GetBlock(int frame, int blockPath, bool load, std::function<bool()> stillNeeded);

    Geometry GetGeometry() const;
    Raster::DataType GetRasterType() const;
    CoordinateFrame GetCoordinateFrame() const;
    /// Lives as long as the project does.
    MaskFile& GetMaskFile() const;
    const ProjectImplInterfacePtr& GetImplementation() const { return m_impl; }

    /// Compresses, hashes and appends the block on this thread, side by side with other callers, and keeps no
    /// reference to it. `frame` may lie beyond the frame count, which only `CommitFrames` raises. False, with the
    /// reason in `GetLastError`, if it is refused or cannot be written.
    bool WriteBlock(const Raster& block, int frame, int blockPath);
    /// Gives a project without blocks its geometry and no frames, for growing live; it stays valid.
    bool DefineGeometry(DataType dataType, Channels channels, const Geometry& geometry);
    /// Makes what has been written durable, then raises the frame count to `frameCount` if it is lower.
    bool CommitFrames(int frameCount);
    /// Makes `frame` show the blocks of the frame before it, without copying them, and commits it.
    bool RepeatPreviousFrame(int frame);
    /// Gives up on what is being written. A first conversion leaves the project invalid; otherwise whatever
    /// `WriteBlock` has written since the last commit is undone.
    void AbortWriting();
    /// Why the project is invalid, or why the last write failed, as one line for the user.
    std::string GetLastError() const;
    /// What the user is to be told of how the project opened, each as one line, though it is valid: a header whose
    /// flags disagree with what its file holds, a frame beyond those its header counts, a damaged file of its database
    /// set aside, with where it is kept and what the database is restored from, or a last change that a crash cut
    /// short and that is gone. Empty where everything opened whole.
    std::vector<std::string> GetNotices() const;

    /// Stores the source's texts for `ApplyWindowDefaults` and `ApplyContrastDefaults`, where none are stored.
    void SetSourceDisplayTexts(const std::string& window, const std::string& contrast);
    /// Whether a voxel size has been stored, as opposed to the default.
    bool HasVoxelSize() const;
#endif

    // Experiments

    /// Registers it without making it current.
    void AddExperiment(const std::string& experiment);
    /// Does nothing for one that is not registered.
    void SetExperiment(const std::string& experiment);
    std::string GetCurrentExperiment();
    void DeleteExperiment(const std::string& experiment);
    /// Replaces the entries of `target`, atomically, and does not register it.
    bool CopyExperiment(const std::string& source, const std::string& target);
    /// The same for the entries whose names begin with `prefix`.
    bool CopyAnnotations(const std::string& prefix, const std::string& source, const std::string& target);
    /// The frame of the positions in imported and exported files. It is not stored.
    void SetCoordinateFrame(const ProjectIO::CoordinateFrame& frame);

    // Settings of the whole project

    std::string GetCitation();
    void SetCitation(const std::string& citation);
    glm::vec3 GetAcquisitionCoordinate();
    void SetAcquisitionCoordinate(const glm::vec3& coordinate);
    float GetSampleWeight();
    void SetSampleWeight(float grams);
    float GetGrayLevelDensityRatio();
    void SetGrayLevelDensityRatio(float ratio);
    bool GetUseDensityRatio();
    void SetUseDensityRatio(bool use);
    unsigned short GetMedianFilterSize();
    void SetMedianFilterSize(unsigned short size);
    uint64_t GetTotalGrayLevelEstimate(int channel);
    std::string GetBlockHash();
    virtual std::string GetLiveAcquisitionDirectory();
    virtual void SetLiveAcquisitionDirectory(const std::string& directory);
    virtual int GetLiveFilesPerImage();
    virtual void SetLiveFilesPerImage(int count);
    std::string GetProjectCreationTime() const;
    /// Sets it to now.
    void SetProjectCreationTime();
    /// Stores the SHA-256 of frame 0's root block, which identifies the data cheaply.
    void CreateBlockHash();

    // Display

    /// From the source's own display settings, or neutral if it had none.
    void ApplyWindowDefaults(const std::string& experiment);
    void ApplyContrastDefaults(const std::string& experiment);
    /// These two write to the experiment "default".
    void ApplyAbsorptionModel();
    void ApplyMIPModel();
    std::vector<glm::vec4> GetCutplanes(const std::string& experiment);
    /// One (low, high) pair per channel, in the data's own values. Presets below 1 are the unnumbered one.
    std::vector<glm::ivec2> GetThresholds(const std::string& experiment, int preset);
    /// From the other project's current experiment into this one's.
    void CopyShaderSettingsFromProject(ProjectIO::Project& source);

    // Counting points

    int GetNumberOfCounts(const std::string& experiment);
    void DeleteCounts(const std::string& experiment);
    bool ExportCountJSON(const std::string& experiment, const std::string& path);
    bool ExportCountCSV(const std::string& experiment, const std::string& path);
    bool ImportCountJSON(const std::string& experiment, const std::string& path);
    bool ImportCountCSV(const std::string& experiment, const std::string& path);
    bool ImportCountCSVFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 unused);
    /// Into the current experiment.
    bool ImportCountLists(const std::vector<std::vector<glm::vec3>>& series);

    // Measurements

    int GetNumberOfMeasurements(const std::string& experiment);
    void DeleteMeasurements(const std::string& experiment);
    bool ExportMeasurementJSON(const std::string& experiment, const std::string& path);
    bool ExportMeasurementCSV(const std::string& experiment, const std::string& path);
    bool ImportMeasurementJSON(const std::string& experiment, const std::string& path);
    bool ImportMeasurementCSV(const std::string& experiment, const std::string& path);

    // Point traces and onion series

    /// The points of all traces.
    int GetNumberOfTraces(const std::string& experiment);
    void DeleteTraces(const std::string& experiment);
    bool ExportTraceJSON(const std::string& experiment, const std::string& path);
    bool ExportTraceCSV(const std::string& experiment, const std::string& path);
    bool ImportTraceJSON(const std::string& experiment, const std::string& path);
    bool ImportTraceCSV(const std::string& experiment, const std::string& path);
    int GetNumberOfOnionSeries(const std::string& experiment);
    void DeleteOnionSeries(const std::string& experiment);
    bool ExportOnionSeriesCSV(const std::string& experiment, const std::string& path);
    bool ImportOnionSeriesCSV(const std::string& experiment, const std::string& path);

    // Skeletons

    int GetNumberOfSkeletonNodes(const std::string& experiment);
    void DeleteSkeletons(const std::string& experiment);
    bool ExportSkeletonSWC(const std::string& experiment, const std::string& path);
    bool ExportSkeletonHOC(const std::string& experiment, const std::string& path);
    bool ExportSkeletonCSV(const std::string& experiment, const std::string& path);
    /// Writes the stem of `path` with "_adjacency.csv" and with "_positions.csv".
    bool ExportAdjacencyListCSV(const std::string& experiment, const std::string& path);
    bool ImportSkeletonSWC(const std::string& experiment, const std::vector<std::string>& files);
    bool ImportSkeletonHOC(const std::string& experiment, const std::vector<std::string>& files);
    bool ImportSkeletonSWCFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 scale);
    /// Into the current experiment.
    bool ImportSWCGraph(SWCP::Graph& graph);

    // Meshes

    /// These two start an operation in the background. The lists are separated by "\r\n".
    bool ImportMeshOBJs(const std::string& experiment, const std::string& files);
    bool ExportMeshOBJs(const std::string& experiment, const std::string& meshes, const std::string& files);
    bool ImportMeshOBJsSync(const std::string& experiment, const std::vector<boost::filesystem::path>& files);
    void CancelMeshIO();
    /// A reading of 100 ends the operation; without one, all three give zero or nothing.
    float GetMeshIOPercentage();
    std::string GetMeshIOName();
    std::pair<int, int> GetMeshIOItemizedProgress();
    /// Vertex and triangle counts.
    std::map<std::string, std::pair<int, int>> GetMeshNamesAndSizes(const std::string& experiment);
    /// Refuses a name that is taken.
    void RenameMesh(const std::string& experiment, const std::string& oldName, const std::string& newName);
    void DeleteMeshByName(const std::string& experiment, const std::string& mesh);
    void DeleteAllMeshes(const std::string& experiment);
    /// Colours are 0xAARRGGBB; alpha is not kept and reads as 0xFF.
    bool SetMeshColor(const std::string& experiment, const std::string& mesh, const int& color);
    std::map<std::string, int> GetMeshColors(const std::string& experiment);
    bool RandomizeMeshColors(const std::string& experiment);
    bool ExportMeshReviewJSON(const std::string& experiment, const std::string& path);
    bool ImportMeshReviewJSON(const std::string& experiment, const std::string& path);

    // Mesh tags

    std::vector<std::string> GetTags(const std::string& experiment);
    bool CreateTag(const std::string& experiment, const std::string& tag);
    bool DeleteTag(const std::string& experiment, const std::string& tag);
    void SetTagOpacity(const std::string& experiment, const std::string& tag, float opacity);
    std::vector<std::string> GetMeshTags(const std::string& experiment, const std::string& mesh);
    bool AddTagToMesh(const std::string& experiment, const std::string& tag, const std::string& mesh);
    bool RemoveTagFromMesh(const std::string& experiment, const std::string& tag, const std::string& mesh);

    // Molecular structures

    bool SetPDB(const std::string& experiment, const std::string& structure,
                const glm::mat4& transform = glm::mat4(1.0f));
    std::vector<std::string> GetPDBs(const std::string& experiment);
    bool DeletePDB(const std::string& experiment, const std::string& structure);
    void EmbedPDBs(const std::string& experiment);

    // Labels

    bool CreateLabel(const std::string& experiment, const std::string& label);
    bool DeleteLabel(const std::string& experiment, const std::string& label);
    /// In the order of their creation.
    std::vector<std::string> GetLabels(const std::string& experiment);

    // Regions

    /// In voxels from the centre of the volume.
    glm::vec3 GetMinROIPoint(const std::string& experiment, int regionId = 1);
    glm::vec3 GetMaxROIPoint(const std::string& experiment, int regionId = 1);
    /// The region's mask resized to `size`; zeros if it has none.
    Raster GetMaskRaster(const std::string& experiment, const glm::ivec3& size, int regionId);
    /// Stores the mask at the size of a block.
    bool SetMaskRaster(Raster mask, int regionId, const std::string& experiment);
    /// Those of the current experiment, ascending.
    std::vector<int> GetRoiIDList();

    // Multivariate data and DVID

    int GetNumberOfMVDPoints(const std::string& experiment);
    /// Replaces the experiment's multivariate table with a CSV file's; false, changing nothing, if it is refused.
    bool ImportMultivariateDataCSV(const std::string& experiment, const std::string& path);
    void DeleteMultivariateData(const std::string& experiment);
    bool SetDVIDFields(const std::string& experiment, const std::string& server, const std::string& uuid,
                       const std::string& dataTypeName);
    std::string GetDVIDServer(const std::string& experiment);
    std::string GetDVIDUUID(const std::string& experiment);
    std::string GetDVIDDataTypeName(const std::string& experiment);

private:
    ProjectImplInterfacePtr m_impl;
};

// A project that cannot be made or opened comes back invalid, after a failed assertion that says why.

/// Makes an empty project in `folder/name/`, or in `folder` itself when `flat`. Never overwrites one.
Project CreateProject(fs::path folder, std::string name, bool flat = false);

/// Opens a .qzg or .ims file, or a folder that holds one; any other file is taken for a MouseLight description. A
/// project that this process has open is shared.
Project OpenProject(fs::path path);
/// For a scrambled project, in place of the key file.
Project OpenProjectWithKey(fs::path path, const std::string& key);
/// Reads headers and hash only, so it needs no key and gives neither blocks nor database.
Project OpenProjectForImportingEncrypted(fs::path path);
Project OpenMouselight(fs::path path);

bool IsAProjectFile(fs::path path);
bool IsAProjectFile(fs::path path, bool* isImaris);

/// Whether this process or another has the project open.
bool WasProjectFileOpened(fs::path path);

#ifndef SWIG
/// The .qzg or .ims file that `path` is or holds; empty if there is none.
fs::path FindProjectFile(const fs::path& path);
/// What a user is told of a project that cannot be opened: "<path> cannot be opened: <reason>".
std::string DescribeOpenFailure(const fs::path& path, const std::string& reason);
/// The <reason> of such a message, for a place that names the project already; empty for any other message.
std::string GetOpenFailureReason(const std::string& message);
#endif
} // namespace ProjectIO
