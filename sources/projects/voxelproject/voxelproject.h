#pragma once

#include "foundation/multivariateplot/mvdvisualization.h"
#include "platform/fs.h"
#include "projects/baseproject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Crosshair;
class DataSliceRenderer;
class IAutoCounter;
class DenseVoxelRenderer;
class LiveProjectBuilder;
class MeshSet;
class OctreeDriver;
class PacedTaskManager;
class ProjectHost;
class RenderSchemes;
class ServiceLender;

namespace ProjectIO
{
class Project;
}

/// An open volume in the room: its project on disk, the renderers that show it, its channels and its time frames.
///
/// Construct it, call `Init` once, then `OpenProjectFile` and `LoadFirstFrame`; it may open other files later. Frame
/// thread only, with the OpenGL context current. Changes of its look reach the session through the multiplayer client,
/// under the entries of the loaded or of the attached project.
class VoxelProject : public BaseProject
{
public:
    /// The values are stored in projects and sent to peers.
    enum Colors : int32_t
    {
        Red,
        Orange,
        Yellow,
        Green,
        LightBlue,
        Blue,
        Violet,
        White,
        Grey,
        Black
    };

    /// The channels that the render sliders act on.
    enum ChannelControlState : int32_t
    {
        AllChannels,
        Channel1,
        Channel2,
        Channel3,
        Channel4
    };

    /// Asks the application through the project host that `core` lends, for longer than the volume lives. Without one
    /// it only holds values.
    VoxelProject(const ServiceLender* core, bool isAttached);
    ~VoxelProject() override;

    virtual void Init();
    /// `share` marks the user's own action: the volume is then fitted into the room and the session learns its
    /// settings. A file that does not open is reported, and leaves the object as it was.
    virtual void OpenProjectFile(const char* path, bool isAttached, bool share = true);
#ifndef SWIG
    /// Why the last `OpenProjectFile` failed, as "<path> cannot be opened: <reason>"; empty after one that opened.
    const std::string& GetOpenFailure() const { return m_openFailure; }
#endif
    void ReinjectDB() override;
    void CreateTestProject() {}

    Type GetType() override { return Voxel; }
    VoxelProject* ToVoxelProject() override { return this; }
    void Update(float seconds) override;
    void OnNonUIRender(int depthTexture, bool multisampled, ZR::Camera* camera) override;

    // What is open

    ProjectIO::Project GetProjectFile() const override;
    boost::filesystem::path GetPathToProjectFile() const { return m_pathToProjectFile; }
    /// The extent, in the project's unit.
    glm::vec3 GetStackSize() const;
    std::string GetProjectUnit() const override { return m_projectUnit; }
    std::string GetCitation() const { return m_citation; }
    int GetChannelCount() const;
    int GetFrameCount() const override;

    OctreeDriver* GetOctree() const override { return m_octree.get(); }
    RenderSchemes* GetRenderSchemes() const override { return m_renderSchemes.get(); }
    std::weak_ptr<DenseVoxelRenderer> GetDVR() const override { return m_dvr; }
    std::shared_ptr<DataSliceRenderer> GetDataSliceRenderer() const { return m_dataSliceRenderer; }
    std::shared_ptr<Crosshair> GetCrosshair() const { return m_crosshair; }
    /// Replaced by each opening and by `ReinjectDB`.
    std::shared_ptr<MeshSet> GetMeshSetPtr() const override { return m_meshSet; }
    /// Null unless the project grows while it is open.
    std::shared_ptr<LiveProjectBuilder> GetLiveProjectBuilder() const { return m_liveProjectBuilder; }
    void MakeLiveProject();

    /// Whether tools and menus act on this volume, of two.
    bool GetIsCurrent() const { return m_isCurrent; }
    void SetIsCurrent(bool isCurrent) { m_isCurrent = isCurrent; }
    /// Whether the attached volume moves with the loaded one.
    bool GetIsBound() const { return m_isBound; }
    void SetIsBound(bool isBound) { m_isBound = isBound; }

    // Time frames. With `notify` the session learns of the change.

    void LoadFirstFrame();
    /// Ignores a frame that is not there.
    void LoadFrame(int frame, bool notify = true);
    void LoadNextFrame();
    void LoadPreviousFrame();
    /// -1 until a frame is loaded.
    int GetCurrentFrameId() const override;
    /// Until all the blocks that the view wants of the requested frame have arrived.
    bool IsBusy() const;
    int GetAltFrameId() const { return m_altFrameId; }
    void SetAltFrameId(int frame) { m_altFrameId = frame; }
    /// Frames carry no time of their own.
    float GetCurrentFrameTime() const { return 0; }
    float GetStartTime() const { return 0; }
    float GetEndTime() const { return 0; }

    bool IsPlaying() const;
    bool GetPlayState() const { return IsPlaying(); }
    void SetPlayState(bool play, bool notify = true);
    /// A movie that does not loop runs back and forth.
    bool IsLooping() const;
    void ToggleLoop();
    /// Whether the movie has had to wait for the shown frame.
    bool IsMovieStalling() const;

    /// An index into the table of playback rates; it wraps around.
    void SetFrameHzIndex(int index, bool notify = true);
    /// Puts the key-frame timeline at the shown frame's time, unless a movie or the intro plays or is filmed.
    void UpdateKeyFrameTime();
    void ResetFrameHz();
    int GetFrameHzIndex() const;
    int GetFrameHzIndexEnd() const;
    float GetFrameHzValue() const;

    /// Set when the session changes the playback; the host clears it.
    bool AreMovieControlsDirty() const { return m_areMovieControlsDirty; }
    void SetAreMovieControlsDirty(bool dirty) { m_areMovieControlsDirty = dirty; }

    // Channels, 0 to 3. Any other is black and cannot be changed.

    /// Empty for a value that is no colour.
    static std::string GetColorNameStr(Colors color);
    /// Black for a name that is none.
    static Colors GetColorTypeFromStr(std::string name);

    glm::vec3 GetColorForChannel(int channel) const;
    Colors GetColorIdForChannel(int channel) const;
    void SetColorIdForChannel(int channel, Colors color);
    /// Applies the colour-blind set, if the settings ask for it.
    void SetColorBlindMode();
    void ToggleColorChannelSwitch(unsigned int channel);
    ChannelControlState GetChannelControlState() const { return m_channelControlState; }
    void SetChannelControlState(ChannelControlState state) { m_channelControlState = state; }

    // Presets of shader settings, channel colours and playback rate, kept in the project

    int GetShaderPreset() const { return m_shaderPreset; }
    bool HasShaderPreset(int preset) const;
    /// Loads the preset if it exists. Either way it is the one that `SaveShaderSettings` writes.
    void SetShaderPreset(int preset);
    void SaveShaderSettings();

    // The session

    void ShareProjectSettings() override;
    void ReceiveSharedProjectSettings();
    /// While the user drags a parameter, those of peers are ignored.
    void SetIsAdjustingUniforms(bool isAdjusting) { m_isAdjustingUniforms = isAdjusting; }

    // Cut planes

    /// Fills the selected slot, and ends a slab.
    void SetCutPlaneObject(const glm::vec4& plane, bool share = false) override;
    /// Replaces all planes with these two.
    void SetSlab(const glm::vec4& first, const glm::vec4& second, bool share = false) override;
    void ResetCutPlaneObject() override;
    void NextCutplaneObject() override;
    void PreviousCutplaneObject() override;
    int GetPlaneCount() const;
    /// All ten slots; an unused one is zero.
    std::vector<glm::vec4> GetPlaneList() const;
    void SaveCutPlanes();
    void SaveCutPlanesColorList();
    /// Whether the desktop's cut plane has been sized for this volume.
    bool HasOnScreenCutPlaneConfig() const { return m_hasOnScreenCutPlaneConfig; }
    void SetHasOnScreenCutPlaneConfig(bool has) { m_hasOnScreenCutPlaneConfig = has; }

    // Drawing

    void SetFoveated(bool foveated);
    bool GetIsFoveatedEnabled() const;
    /// Drops the slices that this frame has shown.
    void ResetDataSliceRenderer();

    // Masks

    /// Makes it the mask that is edited, measured and shown.
    void SetMaskID(uint16_t id, bool countVolume);
    void AllowMaskDilation(bool allow);
    void DilateMasks(bool start);

    // Measurements. These are requests, which the next draw serves.

    /// These three do nothing unless a menu or the tablet shows the result.
    void CreateHistogram();
    void UpdateHistogram();
    void CalculateColoc();
    void AutoThreshold();
    void AutoWindow();
    void CastRays();

    /// Surfaces of the masks, on the mesh manager's workers; nothing unless this volume is current and the manager is
    /// idle.
    void CreateMesh();
    /// One surface for each value present: a first call has the octree driver list the values as it draws, and the
    /// driver calls again once they are there.
    void CreateMeshByIntensity();

    /// Counts the objects of the channel "autoCountChn" in the region of interest, as temporary counting points. Tiled,
    /// one tile is filtered per frame and climbed on the project's workers; otherwise all at once. Refused while a
    /// count exists.
    void TiledConvolution(bool tiled = true);
    /// False only while a count runs.
    bool AreClimbersDone() const;
    /// Ends the count; the next one may start.
    void ResetAutoCounter();

    // Multivariate data: a plot for each source, of which the session's is shown.

    using MultivariateDataMap = std::map<MVD::DataSource, std::shared_ptr<MVD::Visualization>>;
    /// The source that the session shows.
    MVD::DataSource GetCurrentMultivariateDataSource() const;
    MultivariateDataMap& GetMultivariateDataMap() { return m_multivariateDataMap; }
    /// Keeps the imported table's choice of columns in the project.
    void SaveAnnotationMVDAxisIndex();
    /// Measures the masks of the volume one per drawn view, from the highest id down, into the mask statistics,
    /// while the session shows them; the plot of the annotated masks is only rebuilt.
    void CreateStackForMaskMVD();
    /// One row of the mask statistics, from the mask's voxels of full resolution in each bin and channel.
    void UpdateMaskMVD(uint16_t id, const std::vector<glm::vec4>& voxelCounts);

    /// The column of the project's table whose cells name masks.
    std::string m_annotatedMaskIDColumnName;

#ifndef SWIG
    /// Whether an `OpenProjectFile` has succeeded.
    bool IsOpen() const override { return !m_pathToProjectFile.empty(); }
    /// Column i is the colour of channel i, whether or not that is switched on.
    glm::mat4 GetColorMatrix() const;
    bool IsChannelShown(int channel) const;
#else
    /// The bindings hand the volume the `Core`, which their call turns into the service lender that it is.
    VoxelProject(Core* core, bool isAttached);
#endif

private:
    struct Parts;

    /// Only for a volume made with a host.
    ProjectHost& Host() const { return *m_services->host; }

    void EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event) override;
    void BindKeys();
    void ToggleIsCurrent();
    void OnFoveatedToggle();
    void UpdateVCmdGrammarRule() const;
    void ShowMeasurements() const;
    void WithdrawFromSession();

    void BindOctree();
    void KeepCaptureQuality();
    void LoadKeyFrames();
    void FitTransformation();
    void LoadLook();
    void LeaveAnnotations();
    void LoadAnnotations();
    void LoadCitation();
    void LoadMeshes();
    void LoadCutPlanes(bool share);
    void LoadPresetExtras();
    void ApplyChannelColors();
    void SetAutoThumbnail();

    void UpdateHelpers(float seconds);
    void FollowLiveProject();
    void DropLiveProject();
    void UpdateCutting();
    void ShowStatus();
    void SwitchFrame(bool forward);
    void FollowSharedPlayback();
    void PlaceCutPlane(const glm::vec4& plane, bool share);
    void ReplaceCutPlanes(const std::vector<glm::vec4>& planes, bool share);
    void ShareShaderSettings() const;
    void ShareCutPlanes() const;
    void ReceiveCutPlanes();

    /// The mesh manager, unless this volume is not current or the manager is busy, which is logged.
    MeshManager* GetIdleMeshManager() const;
    void CreateMeshCallBack();
    void EstimateTotalGrayValue();
    void ShowCountingProgress();
    void LoadMultivariateData();
    void WithdrawMultivariateData();
    void UpdateMultivariateData();
    void MeasureNextMask();
    /// The mask that a point of the statistics or the annotated-mask plot names; 0 for none.
    uint16_t MaskOfPoint(MVD::DataSource source, const MVD::VisualizationPoint& point) const;
    /// The same, highlighted.
    uint16_t HighlightMaskOfPoint(MVD::DataSource source, const MVD::VisualizationPoint& point);
    bool ColorPointsByMask(MVD::DataSource source, std::vector<MVD::VisualizationPoint>& points);
    void InstallMaskCallbacks(MVD::DataSource source);

    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<PacedTaskManager> m_taskManager; ///< The project's own workers, for counting.
    std::shared_ptr<IAutoCounter> m_autoCounter;
    MultivariateDataMap m_multivariateDataMap;
    std::vector<uint16_t> m_maskStatsQueue; ///< The last is measured next.
    bool m_isComputingMaskStats = false;
    std::unique_ptr<RenderSchemes> m_renderSchemes;
    std::shared_ptr<DenseVoxelRenderer> m_dvr;
    std::shared_ptr<DataSliceRenderer> m_dataSliceRenderer;
    std::unique_ptr<OctreeDriver> m_octree; ///< Borrows the three above.
    std::shared_ptr<LiveProjectBuilder> m_liveProjectBuilder;
    std::shared_ptr<Crosshair> m_crosshair;
    std::shared_ptr<MeshSet> m_meshSet;
    std::shared_ptr<VoiceCmd::GrammarRule> m_grammarRule;

    boost::filesystem::path m_pathToProjectFile;
    std::string m_openFailure;
    std::string m_projectUnit;
    std::string m_citation;
    std::string m_currentExperiment;
    glm::vec3 m_stackSize{0}; ///< These two as last seen; those of a live project change.
    int m_frameCount = 0;

    ChannelControlState m_channelControlState = AllChannels;
    int m_shaderPreset = 0;
    int m_altFrameId = 0;
    bool m_isCurrent = true;
    bool m_isBound = true;
    bool m_isSlabActive = false;
    bool m_isAdjustingUniforms = false;
    bool m_areMovieControlsDirty = false;
    bool m_hasOnScreenCutPlaneConfig = false;
};
