// The life of a volume in the scene: opening, the frame's update and drawing, closing.

#include "projects/voxelproject/voxelproject.h"

#include "application/sceneservices.h"
#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/dvid/dvidgrabber.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/measuringtoolmanager/dualtransformation.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "foundation/records/anchors.h"
#include "foundation/records/colorpoint.h"
#include "foundation/records/decorations.h"
#include "foundation/records/onionpointseries.h"
#include "foundation/records/placedlabelinfo.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "foundation/voxels/autoannotation/autocounting/counter/autocounterdisfield.h"
#include "foundation/voxels/live/liveprojectbuilder.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/dataslicerenderer.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "geometryrenderer/geometryrenderer.h"
#include "inputmanager/inputmanager.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projects/features/projectfeature.h"
#include "projects/projecthost.h"
#include "projects/transformation/usercoordinateframetransformation.h"
#include "projects/voxelproject/crosshair.h"
#include "projects/voxelproject/libraryentry.h"
#include "projects/voxelproject/presetstore.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "room/screentext.h"
#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr int16_t k_foveationGridSize = 100;
constexpr uint8_t k_wristMenuEvents = 32;

/// One damaged record must not cost the user the rest of the project.
template <class Load>
void LoadOrSkip(const char* what, Load load)
{
    // Only exceptions derived from std::exception are caught; the error is logged under the name
    // in `what`, and the caller goes on with the next part. Whatever the load had done before it
    // threw stays done, so a load that replaces old values has to clear them first, as
    // LoadCitation does.
    try
    {
        load();
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not load the project's %s: %s", what, error.what());
    }
}

/// The skeletons, and where their review stopped.
void LoadSkeletons(SWCManager& skeletons, const ProjectIO::DBAccessor& database, BaseProject& project)
{
    skeletons.InjectDB(database);
    skeletons.ReadJSON(&project);
}

/// Builds only the program that is about to be used.
void SelectColorVariants(RenderSchemes& schemes, bool hasSeveralChannels)
{
    // Goes through all renders and not only the current one, so that a later change of render
    // finds COLORRGB already in step with the channels. The other options that a render has
    // enabled stay as they are.
    for (int index = 0; index < schemes.GetRenderCount(); ++index)
    {
        RenderSchemes::Render& render = *schemes.GetRender(index);
        std::set<std::string> options = render.GetEnabledOptions();
        if (hasSeveralChannels)
            options.insert("COLORRGB");
        else
            options.erase("COLORRGB");
        render.SelectVariant(options);
    }
    // The loop may have selected another variant for the current render too, so that render is
    // activated again.
    schemes.ActivateRender(schemes.GetCurrentRenderID());
}

/// Projects made on another system may spell the folder with backslashes.
bool HasLiveDirectory(ProjectIO::Project& project)
{
    // The slashes are changed in a copy, and the project keeps its own spelling: "data\run" is
    // looked up as "data/run". A folder that is named but not present on this computer does not
    // make the project live.
    std::string folder = project.GetLiveAcquisitionDirectory();
    std::ranges::replace(folder, '\\', '/');
    return !folder.empty() && fs::is_directory(folder);
}

/// The scale for each axis that makes voxels of this size look like cubes. Its length is that of (1, 1, 1).
glm::vec3 IsotropyCorrection(const glm::vec3& voxelSize) { return glm::normalize(1.0f / voxelSize) * std::sqrt(3.0f); }

/// What the store found and did on opening, over the view: a damaged file set aside and what the project opens from,
/// or a last change that a crash cut short.
void WarnOfOpening(ProjectHost& host, const ProjectIO::Project& project)
{
    // All notices go into one warning, with a line break before each but the first. Without
    // notices nothing is shown.
    std::string warning;
    for (const std::string& notice : project.GetNotices())
        warning += (warning.empty() ? "" : "\n") + notice;
    if (!warning.empty())
        host.ShowWarning(warning);
}
} // namespace

// Without a lender the base class gets no host and the plots get empty services. The
// transformation, the render schemes and the renderers are not made here but in Init.
VoxelProject::VoxelProject(const ServiceLender* core, bool isAttached)
    : BaseProject(core ? core->GetProjectHost() : nullptr, isAttached),
      m_parts(std::make_unique<Parts>()),
      m_taskManager(std::make_unique<PacedTaskManager>()),
      m_octree(std::make_unique<OctreeDriver>())
{
    const SceneServices scene = core ? core->GetSceneServices() : SceneServices();
    const SessionServices session = core ? core->GetSessionServices() : SessionServices();
    // Each of these sources has its plot from the start, NoSource included, so a lookup by source
    // finds one even before a project is open.
    for (const MVD::DataSource source : {MVD::NoSource, MVD::ImportedTable, MVD::MaskStatistics, MVD::AnnotatedMasks})
        m_multivariateDataMap[source] = std::make_shared<MVD::Visualization>(scene, session, MVD::Loader());
}

// Takes the volume apart by hand, in the order of who uses what, and does not leave it to the
// order of the members. Work that runs beside the frame ends first, then the features go while
// octree, project and mesh set still exist, and the session's entries are withdrawn last.
VoxelProject::~VoxelProject()
{
    // A count's tasks need the octree and the counting points.
    m_autoCounter.reset();
    m_taskManager.reset();
    StopBackgroundDrawing();
    DropLiveProject();
    // The regions save their masks through the octree, and the meshes through the project.
    DestroyFeatures();
    // A volume made without a host has no callbacks to remove and no session to withdraw from, and
    // Host() would dereference a null pointer.
    if (!m_services)
        return;

    // The callbacks from BindKeys capture `this`, so they must be gone before the object is.
    if (InputManager* input = Host().GetInput())
        input->RemoveKeyCallbacks(this);
    // A restored narration's projects close and open again under a session state that must stay as recorded.
    const NarrationStatus* narration = m_services->narration;
    if (!narration || !narration->GetIsRestoringState())
        WithdrawFromSession();
    m_services->events->Post(ZR::BasicEvents::GUIAction{.action = "histogramTab"}, ZR::EVENT_GROUP_HAND_HELD);
}

void VoxelProject::WithdrawFromSession()
{
    // The zero matrix marks a transform that is not set. The identity would still describe a
    // volume, one that is neither moved, turned nor scaled.
    ProjectEntries(*this).SetTransform(glm::mat4(0));

    MultiplayerClient& client = *m_services->session;
    // Sends one zero plane for each slot, since zero is what marks a slot as unused.
    std::vector<glm::vec4> noPlanes(VolumeClipping::k_maxCutPlanes, glm::vec4(0));
    client.UpdateCutplanes(noPlanes);
    // There is no mesh set until a first file has been opened, hence the empty list. Only meshes
    // that have been moved are put back to the identity; for the others there is nothing to undo.
    for (const auto& mesh : m_meshSet ? m_meshSet->GetMeshListCopy() : std::vector<MeshSet::MeshPtr>())
    {
        if (mesh->GetTransform() != glm::mat4(1))
            client.UpdateMeshTransforms(mesh->GetName(), glm::mat4(1));
    }
    client.UpdateCountingPoints({});
    client.UpdateCountingPointColorMap({});
    client.UpdateMultiTrackingSeries({});
    client.UpdateMultiTrackingHash("");
    client.UpdateArrowDecorations({});
    client.UpdateBoxDecorations({});
    client.UpdateAngleMeasurements({});
    client.UpdateLengthMeasurements({});
    client.UpdateLabels({});
    client.UpdateSurfaceTagOpacities({});
    client.UpdateRayCasterTransform(glm::mat4(1));
    client.UpdateIsRayCasterSaved(false);
    client.UpdateMVDSource(0);
    WithdrawMultivariateData();
}

void VoxelProject::Init()
{
    // All of these have to exist before OpenProjectFile, because BindOctree hands the octree plain
    // pointers to the transformation, the render schemes and the voxel renderer. A second Init
    // would replace the objects while the octree still points to the former ones.
    m_transformation = std::make_unique<UserCoordinateFrameTransformation>();
    m_renderSchemes = std::make_unique<RenderSchemes>();
    m_dataSliceRenderer = std::make_shared<DataSliceRenderer>();
    m_dataSliceRenderer->Init();
    m_dvr = std::make_shared<DenseVoxelRenderer>();
    m_dvr->Build(k_foveationGridSize, k_foveationGridSize);
    m_crosshair = std::make_shared<Crosshair>(m_services ? m_services->host : nullptr);
    // Has to follow the creation of the voxel renderer, to which SetFoveated passes the setting
    // on.
    if (!Host().IsInHeadset())
        SetFoveated(false);

    if (Host().IsRestoringSharedCard())
        ResetPositionInRoom();
    BindKeys();

    if (VoiceCmd::VoiceCommandManager* voice = Host().GetVoiceCommands())
    {
        m_grammarRule = std::make_shared<VoiceCmd::GrammarRule>(VoiceCmd::GrammarRule::Alternatives, false);
        voice->GetRuleSets()->AddRule(VoiceCmd::DenseVoxelViewer, m_grammarRule);
        UpdateVCmdGrammarRule();
    }
}

void VoxelProject::BindKeys()
{
    InputManager* input = Host().GetInput();
    if (!input)
        return;
    // The last argument names the owner of the callback; the destructor passes the same pointer to
    // remove both keys at once.
    input->RegisterKeyCallback(
        ZR::KEY_M, ZR::ACTION_RELEASED, [this] { OnFoveatedToggle(); }, this);
    input->RegisterKeyCallback(
        ZR::KEY_F5, ZR::ACTION_RELEASED, [this] { ToggleIsCurrent(); }, this);
}

// Opens the file into a local project first and leaves the open one alone until that has
// succeeded. After that the order matters: the old annotations leave while the old project is
// still in place, then the new size is fitted and the octree bound, and only then do look,
// annotations and cut planes load. Damage in a part loaded through LoadOrSkip is logged and does
// not stop the opening.
void VoxelProject::OpenProjectFile(const char* path, bool /*isAttached*/, bool share)
{
    ProjectIO::Project project = ProjectIO::OpenProject(path ? path : "");
    m_openFailure.clear();
    if (project.GetStatus() == ProjectIO::PS_INVALID)
    {
        // The store has logged why.
        m_openFailure = project.GetLastError();
        const std::string reason = ProjectIO::GetOpenFailureReason(m_openFailure);
        // An error without a known reason is shown as it stands. Otherwise the warning gives the
        // file's name without its folders, and the reason on the next line.
        Host().ShowWarning(reason.empty() ? m_openFailure
                                          : boost::filesystem::path(path ? path : "").filename().string() +
                                                " cannot be opened:\n" + reason);
        return;
    }

    // Has to happen before m_parts->project is replaced below, because features that save while
    // they unload must still reach the file they came from.
    if (IsOpen())
        LeaveAnnotations();
    DropLiveProject();
    m_parts->project = project;
    m_parts->playback.Rewind();
    // IsOpen tests nothing but this path, so from here on Update and OnNonUIRender no longer
    // return early.
    m_pathToProjectFile = path;
    SetProjectName(project.GetProjectName());
    m_projectUnit = project.GetVoxelUnit();
    m_currentExperiment = project.GetCurrentExperiment();
    m_frameCount = project.GetFrameCount();
    m_hasOnScreenCutPlaneConfig = false;
    if (project.GetBlockHash().empty())
        project.CreateBlockHash();
    CompleteLibraryEntry(*Host().GetVolumeLibrary(), path, project);

    // Comes before LoadAnnotations, since LoadMeshes derives the offset of the meshes from the
    // bounds set here.
    FitTransformation();
    if (share)
        ResetPositionInRoom();
    BindOctree();
    KeepCaptureQuality();
    LoadLook();
    LoadAnnotations();
    // Only the loaded volume fills the host's key frames; an attached one leaves them alone.
    if (!GetIsAttached())
        LoadKeyFrames();
    LoadOrSkip("cut planes", [&] { LoadCutPlanes(share); });
    LoadOrSkip("citation", [&] { LoadCitation(); });
    LoadOrSkip("grey-level estimate", [&] { EstimateTotalGrayValue(); });
    if (HasLiveDirectory(project))
        MakeLiveProject();

    LoadMultivariateData();
    if (share)
    {
        ShareProjectSettings();
        ProjectEntries(*this).SetTransform(m_transformation->GetTransform());
    }
    // Mirroring is taken from the session and not from the file, so a volume that opens later is
    // mirrored like the rest.
    m_transformation->SetMirrorMode(m_services->world->Values().isMirrorModeEnabled);
    Host().OnProjectChanged();
    WarnOfOpening(Host(), project);
}

void VoxelProject::MakeLiveProject()
{
    // Detaches an earlier builder first, so that two never grow the same project. The new one gets
    // a plain pointer to the octree and therefore has to be dropped before the octree is
    // destroyed.
    DropLiveProject();
    m_liveProjectBuilder = std::make_shared<LiveProjectBuilder>(m_parts->project, m_octree.get());
}

/// A host may hold on to the builder, but it must not grow this project, or reach this octree, any more.
void VoxelProject::DropLiveProject()
{
    if (m_liveProjectBuilder)
        m_liveProjectBuilder->Detach();
    m_liveProjectBuilder.reset();
}

void VoxelProject::FitTransformation()
{
    // Keeps the fitted size, which FollowLiveProject compares with the project's to notice a
    // change. The volume is centred on the origin: a size of (10, 20, 30) gives bounds from (-5,
    // -10, -15) to (5, 10, 15).
    m_stackSize = GetStackSize();
    m_transformation->SetBounds({-m_stackSize / 2.0f, m_stackSize / 2.0f});
}

void VoxelProject::BindOctree()
{
    m_octree->Init(m_parts->project, m_transformation.get(), m_renderSchemes.get(), m_dvr.get(), m_core,
                   GetIsAttached());
    m_dvr->SetVoxelSize(m_parts->project.GetVoxelSize());
}

/// A project that opens while a capture runs is filmed at its best too.
void VoxelProject::KeepCaptureQuality()
{
    if (!Host().IsCapturingKeyFrames() || !ConfigManager::GetBoolVariable("useHighDataQuality"))
        return;
    m_octree->SetForceHighRes(true);
    // Comes before foveation is switched off, so that the host can still read the user's own
    // setting from the renderer.
    Host().SaveStrideAndFoveation(*this);
    m_dvr->SetFoveated(false);
}

/// A movie that cannot be read stays stored as it is, and the project opens without it.
void VoxelProject::LoadKeyFrames()
{
    try
    {
        Host().LoadKeyFrames(m_parts->project.GetDBAccessor());
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not read the key frames of the project %s, which open without them: %s",
                GetProjectName().c_str(), error.what());
    }
}

void VoxelProject::LoadLook()
{
    const int channelCount = GetChannelCount();
    // Starts again from fresh colours, so that none of the former project's remain if this one has
    // none stored or they cannot be read.
    m_parts->channels = ChannelColors(channelCount);
    SetColorBlindMode();

    LoadOrSkip("shader settings", [&] { m_renderSchemes->OpenShaderSettings(m_parts->project); });
    // Runs after the shader settings, which may decide the current render that is activated here.
    // It stands outside the guard, so that even with damaged settings the variants match the
    // number of channels.
    SelectColorVariants(*m_renderSchemes, channelCount > 1);

    // Both steps share one guard: if the migration fails, the presets are not read either, and
    // ApplyChannelColors works with the colours set so far.
    LoadOrSkip("channel colours", [&] {
        PresetStore::MigrateColors(m_parts->project.GetDBAccessor(), channelCount);
        LoadPresetExtras();
    });
    ApplyChannelColors();
}

/// Nothing of the former file may be shown in, or saved to, the next one.
void VoxelProject::LeaveAnnotations() { UnloadFeatures(); }

void VoxelProject::LoadAnnotations()
{
    GetSWCManager()->SetTransform(m_parts->project.GetSWCTransform());
    // Protein structures have no transform of their own in the project; they use that of the
    // skeletons.
    GetPDBManager()->SetTransform(m_parts->project.GetSWCTransform());
    Host().LoadNarrations(m_parts->project.GetDBAccessor());
    LoadFeatures(m_parts->project.GetDBAccessor());
    LoadMeshes();

    MeasuringToolManager& measurements = *GetMeasuringToolManager();
    measurements.SetupScaleBar();
    // The bar may be in the scene from an earlier opening. Removing it first keeps it from being
    // added twice.
    m_services->scene->RemoveObject(measurements.GetScaleBar());
    m_services->scene->AddObject(measurements.GetScaleBar());
}

void VoxelProject::ReinjectDB()
{
    if (!IsOpen())
        return;

    const ProjectIO::DBAccessor database = m_parts->project.GetDBAccessor();
    // Skeletons and structures are guarded one by one, so that damage to either still lets the
    // meshes load. LoadMeshes then makes a new mesh set, and whoever still holds the former one
    // has a set that this volume no longer updates or draws.
    LoadOrSkip("skeletons", [&] { LoadSkeletons(*GetSWCManager(), database, *this); });
    LoadOrSkip("protein structures", [&] { GetPDBManager()->InjectDB(database); });
    LoadMeshes();
}

void VoxelProject::LoadMeshes()
{
    // Meshes have their origin at the volume's lowest corner.
    const auto [min, max] = m_transformation->GetBounds();
    m_meshSet = std::make_shared<MeshSet>(*this);
    // The bounds are symmetric about the origin, so half of (min - max) is the lowest corner
    // itself. For bounds from (-5, -10, -15) to (5, 10, 15) the meshes move by (-5, -10, -15).
    m_meshSet->SetBaseMatrix(glm::translate(glm::mat4(1), (min - max) / 2.0f));

    MeshManager& meshes = *GetMeshManager();
    // Has a guard of its own, so that meshes still load when their tags cannot be read.
    LoadOrSkip("mesh tags", [&] { meshes.InjectDB(m_parts->project.GetDBAccessor()); });
    LoadOrSkip("meshes", [&] {
        meshes.LoadMeshList(m_meshSet.get());
        meshes.LoadMeshes(m_meshSet.get());
    });
}

void VoxelProject::LoadCitation()
{
    // Text and panel are cleared before the read. If GetCitation throws, LoadOrSkip swallows the
    // exception, and the former project's citation would otherwise stay on view.
    m_citation.clear();
    m_parts->citationPanel.reset();

    m_citation = m_parts->project.GetCitation();
    if (!m_citation.empty())
        m_parts->citationPanel.emplace(m_citation, *m_services->labels);
}

ProjectIO::Project VoxelProject::GetProjectFile() const { return m_parts->project; }

// Asks the project on each call and so follows a live one as it grows, while m_stackSize keeps the
// size that was last fitted.
glm::vec3 VoxelProject::GetStackSize() const { return m_parts->project.GetProjectDimensions(); }

int VoxelProject::GetChannelCount() const { return int(m_parts->project.GetChannelCount()); }

int VoxelProject::GetFrameCount() const { return m_parts->project.GetFrameCount(); }

// Runs one frame. Changes from the session and a new size of a live project are taken in before
// the octree updates, so that it works with the state that is about to be drawn. Playback, cutting
// and the displays follow.
void VoxelProject::Update(float seconds)
{
    if (!IsOpen())
        return;

    BaseProject::Update(seconds);
    // Set on every frame, so that a change of the setting shows at once. Voxels of size (1, 1, 2)
    // get a scale of about (1.15, 1.15, 0.58), which makes all their edges about 1.15 long.
    m_transformation->SetCorrection(ConfigManager::GetBoolVariable("forceIsotropicity")
                                        ? IsotropyCorrection(m_parts->project.GetVoxelSize())
                                        : glm::vec3(1));
    if (m_services->world->m_isDirty)
        ReceiveSharedProjectSettings();

    m_octree->SetUseFakeHeadPosition(false);
    m_octree->SetUseHeadClipping(!Host().IsScreenSaverOn());
    if (m_liveProjectBuilder)
        FollowLiveProject();
    m_octree->Update();
    // Asked after the octree's update, so that the number of missing blocks is that of this frame.
    // The result is empty when no step is due, and otherwise gives the direction.
    if (const auto step = m_parts->playback.Advance(seconds, m_octree->GetCountOfMissingBlock() != 0, GetFrameCount()))
        SwitchFrame(*step == Playback::Forward);

    ShowStatus();
    ShowMeasurements();
    UpdateCutting();
    UpdateHelpers(seconds);
    if (m_liveProjectBuilder)
        m_liveProjectBuilder->Update();
    m_crosshair->Draw();
    FollowSharedPlayback();
    UpdateMultivariateData();
    ShowCountingProgress();
    m_taskManager->ProcessMainThreadTasks();
}

/// A live project gets its size with the first time point, and shows each new one as it arrives.
void VoxelProject::FollowLiveProject()
{
    // FitTransformation stores the new size, so this block runs once for each change and not on
    // every frame. The octree is bound again because its first binding was made for the old size.
    if (GetStackSize() != m_stackSize)
    {
        FitTransformation();
        BindOctree();
        // A project that was empty when it opened learns its channels too.
        LoadLook();
        Host().OnProjectChanged();
        ResetPositionInRoom();
    }
    if (GetFrameCount() != m_frameCount)
    {
        m_frameCount = GetFrameCount();
        // Frames count from 0: when the number rises from 4 to 5, frame 4 is loaded. If several
        // arrive between two updates, only the newest is shown.
        LoadFrame(m_frameCount - 1);
    }

    ScreenText& screens = *m_services->screenText;
    // Guards the division below, as a live project may still have no frames. The percentage is cut
    // to a whole number: 3 dropped with 40 frames give 300 / 40, shown as 7%.
    if (m_frameCount > 0)
    {
        screens.PushTextline("<c#ff7777ff>Live Project Frames Dropped:<b> %d%%</b></c>",
                             m_liveProjectBuilder->GetDroppedFramesCount() * 100 / m_frameCount);
    }
    // A value of -1 means that there is no latency to report, and the line is left out.
    if (const float seconds = m_liveProjectBuilder->GetLastFrameSeconds(); seconds != -1)
        screens.PushTextline("<c#ff7777ff>Latency for Last Frame:<b> %.2f seconds</b></c>", double(seconds));
}

void VoxelProject::ShowStatus()
{
    ScreenText& screens = *m_services->screenText;
    screens.PushTextline("Project name: <c#a0a010ff>%s</c>", GetProjectName().c_str());
    screens.PushTextline("Current experiment: <c#dd733cff>%s</c>", m_currentExperiment.c_str());
    // Shown counting from 1, while ids count from 0. Before a frame is loaded the id is -1 and the
    // line reads 0.
    screens.PushTextline("Frame: <c#a0a010ff>%d</c>", GetCurrentFrameId() + 1);
    screens.PushTextline("Total number of frames: <c#a0a010ff>%d</c>", GetFrameCount());
    screens.PushTextline("Current shader: <c#a0a010ff>%s</c>", m_renderSchemes->GetCurrentRender()->GetName().c_str());
}

void VoxelProject::UpdateCutting()
{
    GetSlabManager()->Update(m_services->transform, this);

    RenderSchemes::Render& render = *m_renderSchemes->GetCurrentRender();
    // Planes can exist while the current render lacks the option, for instance after a change of
    // render, so this is checked on every frame.
    if (GetPlaneCount() > 0 && !render.IsOptionEnabled("CUT_PLANE"))
    {
        render.EnableOption("CUT_PLANE", true, false);
        // The session has to learn the new variant. ReceiveVariant switches the render to whatever
        // the session names, and with the old number still there it would take the cut away again.
        ProjectEntries(*this).SetVariant(render.GetActiveVariant());
    }

    // While the volume follows the session, the shared setting decides, so that peers see the
    // meshes cut alike; otherwise the user's own setting does.
    const bool cutMeshes = IsFollowingWorldState(*m_services->session, *m_services->narration)
                               ? m_services->world->Values().cutMeshes
                               : ConfigManager::GetBoolVariable("cutMesh");
    int meshPlaneCount = 0;
    for (const glm::vec4& plane : GetPlaneList())
    {
        // Unused slots are skipped and the rest move up, because the mesh set takes a count and
        // needs its planes without gaps. With slots 0 and 3 filled, the meshes get planes 0 and 1
        // and a count of 2.
        if (cutMeshes && plane != glm::vec4(0))
            m_meshSet->SetCutPlane(plane, meshPlaneCount++);
    }
    // Sent even when it is 0; without that, meshes would stay cut after the last plane is removed
    // or the setting is switched off.
    m_meshSet->SetCutPlaneCount(meshPlaneCount);
}

void VoxelProject::UpdateHelpers(float seconds)
{
    // From milliseconds to seconds: 2500 becomes 2.5. The conversion to float comes first, so the
    // fraction is kept.
    m_dvr->SetTime(float(m_fadeTimeMs) / 1000);
    // The head position is converted from the room's coordinates to the volume's own before the
    // mesh set gets it.
    m_meshSet->Update(GetGrFront(), m_transformation->WorldToLocal(m_services->transform->GetHeadPosition()), seconds);
    if (m_parts->citationPanel && ConfigManager::GetBoolVariable("showCitation"))
        m_parts->citationPanel->Draw(*GetGrFront(), *m_transformation);
}

// Draws slices, meshes, geometry and features before the volume itself. Nothing is drawn until a
// project is open, or without a camera.
void VoxelProject::OnNonUIRender(int depthTexture, bool multisampled, ZR::Camera* camera)
{
    if (!IsOpen() || !camera)
        return;

    m_dataSliceRenderer->DrawInScene(*camera, m_renderSchemes.get(), m_dvr->GetColorMatrix());
    m_meshSet->NonUIRender(camera);
    GetGrFront()->Draw(*camera, m_transformation->GetCorrectedTransform());

    DrawFeatures(*camera);
    // Stands before the octree's draw because a measurement is a request that the next draw
    // serves. Placed after it, each mask would wait for another view.
    MeasureNextMask();
    m_octree->Draw(depthTexture, multisampled, camera);
    m_octree->OnDrawFinish();
}

void VoxelProject::ToggleIsCurrent()
{
    if (Host().IsInHeadset())
        return;

    // Ends a running dilation before the volume can stop being the one that tools act on.
    DilateMasks(false);
    const bool isOneOfTwo = Host().GetAttachedProject() != nullptr;
    // A volume on its own always ends up current, whatever it was before. One of two changes over:
    // true becomes false, and false becomes true.
    m_isCurrent = !isOneOfTwo || !m_isCurrent;
    if (m_isCurrent)
        FadeBoundingBox();
    else
        StopFadingBoundingBox();

    if (isOneOfTwo && m_isCurrent)
    {
        // Until now these results were not this volume's, so both are requested anew for it.
        CreateHistogram();
        CalculateColoc();
    }
    if (isOneOfTwo)
    {
        m_services->events->Post(
            ZR::BasicEvents::GUIAction{.action = "wrist_selection_action", .argument = GetIsAttached() ? "1" : "0"},
            k_wristMenuEvents);
    }
}

void VoxelProject::SetFoveated(bool foveated) { m_dvr->SetFoveated(foveated); }

bool VoxelProject::GetIsFoveatedEnabled() const { return m_dvr->GetIsFoveatedEnabled(); }

void VoxelProject::OnFoveatedToggle() { SetFoveated(!GetIsFoveatedEnabled()); }

void VoxelProject::ResetDataSliceRenderer() { m_dataSliceRenderer->Reset(); }
