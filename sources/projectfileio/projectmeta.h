/*
 * Declares the part of a project that does not depend on how its voxels are stored: annotations,
 * display settings and settings of the whole project, reached through the accessor `m_db`. A
 * derived class supplies the project's name and extent and sees to it that the database is open
 * before it is needed. Mesh imports and exports can outlast the call that starts them, so they are
 * represented by an `IMeshOperation`. `SetMeshOperation` installs one, and the progress members
 * report on it until another takes its place.
 */
#pragma once

#include "projectfileio/project.h"

#include <mutex>
#include <optional>

#ifndef SWIG
namespace ProjectIO
{
/// A mesh import or export, as the project watches it. Thread-safe. Destroying it waits for its thread.
class IMeshOperation
{
public:
    // Operations are held as `shared_ptr<IMeshOperation>`. The wait for the thread belongs in the
    // derived destructor: by the time this one runs, the derived members that the thread may use
    // are gone.
    virtual ~IMeshOperation() = default;

    virtual void CancelIO() = 0;
    // Asked while the operation's own thread is at work, so an implementation has to synchronise
    // whatever it returns, here and in the other getters.
    virtual float GetIOProgress() = 0;
    virtual std::string GetIOName() = 0;
    virtual std::pair<int, int> GetIOItemizedProgress() = 0;
};
} // namespace ProjectIO
#endif

/// Everything that a project keeps in its database, whatever holds its voxels. `ProjectIO::Project` describes the
/// members. Those that read or write an annotation file are defined beside that file's format.
class ProjectMeta
{
public:
    // Virtual because kinds of project are used through base classes. When it runs, the derived
    // part is already destroyed, so anything that needs the kind's own members has to be stopped
    // earlier, as `~ProjectImplInterface` does with the mesh operation.
    virtual ~ProjectMeta();

    // Left to the derived class because nothing here knows the project's files;
    // `ProjectImplInterface` answers from its paths.
    virtual std::string GetProjectName() = 0;

    // Experiments

    void AddExperiment(const std::string& experiment);
    // The one experiment member that a kind of project can override, for instance to act on a
    // switch. An override hides this version, so it has to call it if the switch itself is still
    // to happen here.
    virtual void SetExperiment(const std::string& experiment);
    std::string GetCurrentExperiment();
    void DeleteExperiment(const std::string& experiment);
    bool CopyExperiment(const std::string& source, const std::string& target);
    bool CopyAnnotations(const std::string& prefix, const std::string& source, const std::string& target);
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
    // Not among the calls that `Project` forwards beside `GetBlockHash`, so it is meant for code
    // that holds the implementation.
    void SetBlockHash(const std::string& hash);
    std::string GetLiveAcquisitionDirectory();
    void SetLiveAcquisitionDirectory(const std::string& directory);
    int GetLiveFilesPerImage();
    void SetLiveFilesPerImage(int count);

    // Display

    void ApplyWindowDefaults(const std::string& experiment);
    void ApplyContrastDefaults(const std::string& experiment);
    void ApplyAbsorptionModel();
    void ApplyMIPModel();
    std::vector<glm::vec4> GetCutplanes(const std::string& experiment);
    // The data type and channels are parameters because this class does not know them: their
    // getters are declared further down the hierarchy, in `ProjectImplInterface`.
    std::vector<glm::ivec2> GetThresholds(const std::string& experiment, int preset, ProjectIO::DataType dataType,
                                          ProjectIO::Channels channels);

    // Counting points

    int GetNumberOfCounts(const std::string& experiment);
    void DeleteCounts(const std::string& experiment);
    bool ExportCountJSON(const std::string& experiment, const std::string& path);
    bool ExportCountCSV(const std::string& experiment, const std::string& path);
    bool ImportCountJSON(const std::string& experiment, const std::string& path);
    bool ImportCountCSV(const std::string& experiment, const std::string& path);
    bool ImportCountCSVFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 unused);
    // Takes no experiment, unlike the file imports above. The nested vectors keep the series
    // apart, so `{{a, b}, {c}}` is two series with three points in all.
    bool ImportCountLists(const std::vector<std::vector<glm::vec3>>& series);

    // Measurements

    int GetNumberOfMeasurements(const std::string& experiment);
    void DeleteMeasurements(const std::string& experiment);
    bool ExportMeasurementJSON(const std::string& experiment, const std::string& path);
    bool ExportMeasurementCSV(const std::string& experiment, const std::string& path);
    bool ImportMeasurementJSON(const std::string& experiment, const std::string& path);
    bool ImportMeasurementCSV(const std::string& experiment, const std::string& path);

    // Point traces and onion series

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
    bool ExportAdjacencyListCSV(const std::string& experiment, const std::string& path);
    bool ImportSkeletonSWC(const std::string& experiment, const std::vector<std::string>& files);
    bool ImportSkeletonHOC(const std::string& experiment, const std::vector<std::string>& files);
    bool ImportSkeletonSWCFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 scale);
    // Starts from a graph already in memory and, like `ImportCountLists`, names no experiment.
    bool ImportSWCGraph(const SWCP::Graph& graph);

    // Meshes

    bool ImportMeshOBJs(const std::string& experiment, const std::string& files);
    bool ExportMeshOBJs(const std::string& experiment, const std::string& meshes, const std::string& files);
    // Takes the files as a list of paths, where `ImportMeshOBJs` takes a single string.
    bool ImportMeshOBJsSync(const std::string& experiment, const std::vector<boost::filesystem::path>& files);
    void CancelMeshIO();
    // This and the two getters after it ask the held operation, and each call stands alone: values
    // fetched one after another need not describe the same moment.
    float GetMeshIOPercentage();
    std::string GetMeshIOName();
    std::pair<int, int> GetMeshIOItemizedProgress();
    std::map<std::string, std::pair<int, int>> GetMeshNamesAndSizes(const std::string& experiment);
    void RenameMesh(const std::string& experiment, const std::string& oldName, const std::string& newName);
    void DeleteMeshByName(const std::string& experiment, const std::string& mesh);
    void DeleteAllMeshes(const std::string& experiment);
    bool SetMeshColor(const std::string& experiment, const std::string& mesh, const int& color);
    std::map<std::string, int> GetMeshColors(const std::string& experiment);
    bool RandomizeMeshColors(const std::string& experiment);
    int GetNumberOfReviewedMeshes(const std::string& experiment);
    void DeleteMeshReview(const std::string& experiment);
    bool ExportMeshReviewJSON(const std::string& experiment, const std::string& path);
    // The path comes second and the experiment first, as in the other file members. Both are
    // strings, so a swapped pair compiles.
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

    bool SetPDB(const std::string& experiment, const std::string& structure, const glm::mat4& transform);
    std::vector<std::string> GetPDBs(const std::string& experiment);
    bool DeletePDB(const std::string& experiment, const std::string& structure);
    void EmbedPDBs(const std::string& experiment);

    // Labels

    bool CreateLabel(const std::string& experiment, const std::string& label);
    bool DeleteLabel(const std::string& experiment, const std::string& label);
    std::vector<std::string> GetLabels(const std::string& experiment);

    // Regions

    glm::vec3 GetMinROIPoint(const std::string& experiment, int regionId = 1);
    glm::vec3 GetMaxROIPoint(const std::string& experiment, int regionId = 1);
    Raster GetMaskRaster(const std::string& experiment, const glm::ivec3& size, int regionId);
    // The order differs from `GetMaskRaster`: here the region id comes before the experiment and
    // the size last, there the experiment comes first and the id last.
    bool SetMaskRaster(Raster mask, int regionId, const std::string& experiment, const glm::ivec3& size);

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

#ifndef SWIG
    std::vector<int> GetRoiIDList();
    // The source is const, and the getters of this class are not, so they cannot be called on it.
    // Nor can its `m_mutex` be locked, as that is not mutable.
    void CopyShaderSettingsFrom(const ProjectMeta& source);

    /// The one that was set, or else centred and physical with the project's present voxel size.
    ProjectIO::CoordinateFrame GetCoordinateFrame();

    /// The padded extent in voxels.
    virtual glm::ivec3 GetExtent() = 0;

    /// Makes the experiment current. Fails an assertion and returns false if it is not registered.
    bool EnterExperiment(const std::string& experiment);

    /// Replaces the operation that the progress getters report, after waiting for the previous one.
    void SetMeshOperation(std::shared_ptr<ProjectIO::IMeshOperation> operation);
#endif

protected:
    // Protected, since this class is meant to be a base: `GetProjectName` and `GetExtent` are pure
    // virtual.
    ProjectMeta() = default;

    // Derived classes open and close the database through this. It is declared before the private
    // members and so destroyed after them, which means it still exists while `m_meshOperation` is
    // being released.
    ProjectIO::DBAccessor m_db;

private:
    // Returns a shared pointer by value, so the operation stays alive while the caller uses it,
    // even if `SetMeshOperation` replaces it meanwhile. Whoever drops the last reference runs the
    // destructor, and with it the wait for the thread.
    std::shared_ptr<ProjectIO::IMeshOperation> GetMeshOperation();

    std::mutex m_mutex;
    // Empty until a frame is set. The default is not stored here, since it has to follow the
    // project's present voxel size.
    std::optional<ProjectIO::CoordinateFrame> m_coordinateFrame;
    // Null when there is nothing to report on, as after `SetMeshOperation(nullptr)`. Declared last
    // and so destroyed first, before the members above that a running operation might still reach.
    std::shared_ptr<ProjectIO::IMeshOperation> m_meshOperation;
};
