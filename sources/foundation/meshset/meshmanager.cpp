/*
 * Keeps what a project records about its meshes apart from their geometry, and moves the meshes
 * between the project store, the worker threads and the `MeshSet` that draws them. Loading, adding
 * and saving follow one path: a task runs on a worker and leaves a continuation, which `Update`
 * runs on the frame thread, where the set and the selection are touched. Colours are shared
 * between threads under `m_colorMutex`. `InjectDB` has to come first, because stores are built
 * from the accessor it sets, then `LoadMeshList`, whose names `LoadMeshes` reads back from the
 * set.
 */
#include "foundation/meshset/meshmanager.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/features/projectfeatureregistry.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <algorithm>

namespace
{
// For a mesh that has no colour of its own when it is first shown, loaded or saved.
constexpr glm::vec3 k_shownColor{0.8f * 255};
constexpr glm::vec3 k_loadedColor{220};
constexpr glm::vec3 k_savedColor{100};

/// Each project starts with the plainest way of making meshes. Every change costs a write to disk.
void ResetCreationSettings()
{
    for (const char* name : {"mcConnectedComponents", "mcSimpl", "mcSegmentation"})
    {
        if (ConfigManager::GetBoolVariable(name))
            ConfigManager::SetBoolVariable(name, false);
    }
    for (const char* name : {"mcDepth", "mcSmoothness"})
    {
        if (ConfigManager::GetFloatVariable(name) != 0)
            ConfigManager::SetFloatVariable(name, 0);
    }
}

/// Logs what `read` throws and gives `fallback` then: a damaged detail must not cost the user the mesh.
template <class T, class Read>
T ReadOr(T fallback, const char* what, const std::string& mesh, Read read)
{
    // `T` is deduced from `fallback` alone, which is why callers pass `MeshPtr()` and not
    // `nullptr`. Exceptions that do not derive from `std::exception` pass through.
    try
    {
        return read();
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not load the %s of the mesh %s: %s", what, mesh.c_str(), error.what());
        return fallback;
    }
}

// The initialiser of this constant does the registering, during static initialisation; the value
// itself is not read here.
const bool k_registered = ProjectFeatureRegistry::Register<MeshManager>(
    "meshes", [](const ProjectServices& services) -> ProjectFeatureRegistry::Feature {
        return std::make_unique<MeshManager>(SessionServices{services.session, services.world});
    });
} // namespace

/// The meshes of one `SaveEditedMeshesAsync`. Only the frame thread touches it.
struct MeshManager::SaveBatch
{
    // Weak, so that a save under way does not keep a closed set alive.
    std::weak_ptr<MeshSet> meshSet;
    std::function<void(bool saved)> done;
    int remaining = 0;
    // One failed mesh is enough for `done` to hear false for the whole batch.
    bool hasFailed = false;
};

MeshManager::MeshManager(const SessionServices& session) : m_session(session)
{
    if (m_session.client)
        ResetCreationSettings();
}

MeshManager::~MeshManager()
{
    // The flag goes up before the wait, so that queued tasks wrapped by `PushTask` return at once,
    // while saves, which bypass the wrapper, still run in full.
    m_stopRequested = true;
    m_taskManager.WaitUntilIdle();
    m_taskManager.Stop();
}

MeshStore MeshManager::GetStore() const { return MeshStore(*this); }

void MeshManager::InjectDB(const ProjectIO::DBAccessor& database)
{
    // Replaces the accessor part of this object, and must precede `GetStore`, which builds the
    // store from it.
    DBAccessor::operator=(database);
    // Reset directly and not through `SetSelectedMesh`, so that the session is not sent an empty
    // selection.
    m_selectedMesh.reset();
    m_hoveredMeshes = {};
    m_tags.clear();
    m_tagOpacities.clear();

    const MeshStore store = GetStore();
    for (const std::string& name : store.GetTags())
    {
        m_tags[name] = std::make_shared<Tag>(Tag{.name = name});
        m_tagOpacities[name] = store.GetTagOpacity(name);
    }
}

void MeshManager::Update(const FeatureFrame&) { Update(); }

void MeshManager::Update()
{
    // Finished work comes first, so that a mesh arriving in this update can already be found by
    // `FollowSession` when the session has selected it.
    m_taskManager.ProcessMainThreadTasks();
    if (const auto meshSet = m_meshSet.lock(); meshSet && m_session.world && m_session.world->m_isDirty)
        FollowSession(*meshSet);
    SetHoveredMesh(nullptr, false);
    SetHoveredMesh(nullptr, true);
}

void MeshManager::FollowSession(MeshSet& meshSet)
{
    const StateSync::WorldState& world = *m_session.world;
    auto tagOpacities = world.m_buffer.GetSlot(StateSync::Sections::SurfaceTagOpacities);
    const float globalOpacity = world.Values().surfaceGlobalOpacity;
    if (tagOpacities != m_tagOpacities || globalOpacity != m_surfaceGlobalOpacity)
    {
        // Assigned directly, since `SetTagOpacity` and `SetSurfaceGlobalOpacity` would send the
        // values straight back to the session.
        m_tagOpacities = std::move(tagOpacities);
        m_surfaceGlobalOpacity = globalOpacity;
        meshSet.RecomputeOpacities();
    }

    // Selecting tells the session, so only a change is taken over.
    const std::string selected = world.m_buffer.GetSlot(StateSync::Sections::SelectedMesh);
    const MeshPtr mesh = meshSet.FindMesh(selected);
    // A name that the set cannot find leaves the selection as it is; only an empty name may clear
    // it.
    if ((mesh || selected.empty()) && mesh != m_selectedMesh)
        SetSelectedMesh(mesh);
}

void MeshManager::PushTask(std::function<void(TaskManager::Continuation&)> work)
{
    // The flag is tested when the task starts, not when it is pushed, so work queued before
    // closing is dropped too.
    m_taskManager.PushTask([this, work = std::move(work)](TaskManager::Continuation& continuation) {
        if (!m_stopRequested)
            work(continuation);
    });
}

// Loading

void MeshManager::LoadMeshList(MeshSet* meshSet)
{
    // Works only for a set owned by a `shared_ptr`; otherwise the pointer stays empty and `Update`
    // never follows the session.
    m_meshSet = meshSet->weak_from_this();
    const MeshStore store = GetStore();
    meshSet->SetTransform(ReadOr(glm::mat4(1), "placement", "set", [&] { return store.GetSetTransform(); }));
    for (const auto& [name, box] : store.ListMeshes())
        box ? meshSet->AddMeshBounds(name, *box) : meshSet->AddMeshName(name);
}

void MeshManager::LoadMeshes(MeshSet* meshSet)
{
    const MeshStore store = GetStore();
    const std::vector<std::string> names = meshSet->GetMeshes();
    for (const std::string& name : names)
    {
        // Each task holds the set weakly and has its own copy of the store. If the set is gone by
        // the time a worker gets here, nothing is decoded.
        PushTask([this, set = meshSet->weak_from_this(), store, name](TaskManager::Continuation& handOver) {
            if (!set.expired())
                handOver = Load(set, store, name);
        });
    }

    const std::map<std::string, glm::vec3> colors = store.ListColors();
    // Workers may already be decoding, but their meshes join the set in `Update`, on this same
    // thread, so the colours are in place before that. `emplace` leaves stored colours alone and
    // gives 220 grey to the rest.
    const std::lock_guard lock(m_colorMutex);
    m_meshColors = {colors.begin(), colors.end()};
    for (const std::string& name : names)
        m_meshColors.emplace(name, k_loadedColor);
}

TaskManager::Continuation MeshManager::Load(const std::weak_ptr<MeshSet>& meshSet, MeshStore store,
                                            const std::string& name)
{
    const MeshPtr mesh = ReadOr(MeshPtr(), "geometry", name, [&] {
        std::optional<MeshGeometry> geometry = store.LoadGeometry(name);
        if (!geometry || m_stopRequested)
            return MeshPtr();
        // Needs the geometry whole, so it comes before the move into the mesh.
        store.CompleteRecords(name, *geometry);
        return std::make_shared<SurfaceMesh>(std::move(*geometry), name);
    });

    std::optional<Raster> materials;
    if (mesh)
        mesh->SetTransform(ReadOr(glm::mat4(1), "placement", name, [&] { return store.GetTransform(name); }));
    if (mesh && VertexLayout::HasTexture(mesh->GetStride()))
    {
        Print(LogInfo, "loading texture image for %s", name.c_str());
        materials = ReadOr(Raster(), "texture", name, [&] { return store.LoadMaterials(name); });
    }

    // A mesh that failed is marked too, or its box would stay and whoever waits for the meshes would wait for ever.
    return [this, meshSet, mesh, materials, name] {
        const auto set = meshSet.lock();
        if (!set)
            return;
        // `materials` is filled only when there is a mesh, so `mesh` is not null here. After a
        // failed read it holds an empty raster, and the mesh is still handed over.
        if (materials)
            mesh->CreateMaterialTexture(*materials);
        if (mesh)
            HandOver(*set, mesh);
        set->MarkMeshLoaded(name, false);
    };
}

// The common end of loading and creating. The modified flag must be set before the call, because
// it decides the argument to `Upload`.
void MeshManager::HandOver(MeshSet& meshSet, const MeshPtr& mesh)
{
    // A new mesh is saved from its copy in main memory.
    mesh->Upload(!mesh->IsModified());
    meshSet.AddMesh(mesh);

    SurfaceMesh::Tags tags;
    // A tag without an entry gets a null placeholder, which keeps the list in step with
    // `GetTagNames`, index for index.
    for (const std::string& name : mesh->GetTagNames())
        tags.push_back(m_tags.contains(name) ? m_tags.at(name) : nullptr);
    mesh->SetTags(std::move(tags));
}

void MeshManager::AddCreatedMesh(std::weak_ptr<MeshSet> meshSet, MeshPtr mesh, int colorIndex)
{
    const auto handOver = [this, meshSet, mesh, colorIndex] {
        if (const auto set = meshSet.lock())
        {
            {
                // Noted before the mesh joins the set: were its colour asked for earlier,
                // `LookUpColor` would fix the fallback in `m_meshColors`, which outranks the
                // palette colour.
                const std::lock_guard lock(m_colorMutex);
                m_autoColors[mesh->GetName()] = GetPaletteColorInt(colorIndex);
            }
            mesh->SetModified(true);
            HandOver(*set, mesh);
            set->MarkMeshLoaded(mesh->GetName(), true);
            Print(LogInfo, "A new mesh is pushed to video memory.");
        }
        // Outside the test for the set, so that the task is counted off even when the set has
        // gone.
        if (AddPendingTasks(-1) == 0)
            Print(LogInfo, "All new meshes loaded.");
    };

    // All that are ready are announced before the first is added, so that the set sees its last arrival once a frame.
    PushTask([this, meshSet, mesh, handOver](TaskManager::Continuation& announce) {
        announce = [this, meshSet, mesh, handOver] {
            if (const auto set = meshSet.lock())
                set->AddMeshBounds(mesh->GetName(), mesh->GetVertexBounds());
            m_taskManager.PushMainThreadTask(handOver);
        };
    });
}

// Tags, opacity and colour

void MeshManager::SetTagOpacity(const std::string& tag, float opacity, bool store)
{
    m_tagOpacities[tag] = opacity;
    if (store)
        GetStore().PutTagOpacity(tag, opacity);
    if (m_session.client)
        m_session.client->UpdateSurfaceTagOpacities(m_tagOpacities);
}

void MeshManager::SetSurfaceGlobalOpacity(float opacity)
{
    m_surfaceGlobalOpacity = opacity;
    if (m_session.client)
        m_session.client->UpdateSurfaceGlobalOpacity(opacity);
}

float MeshManager::GetMeshOpacity(const MeshPtr& mesh)
{
    const bool useHighest = !mesh->GetTagNames().empty() && ConfigManager::GetBoolVariable("useHighestMeshTagOpacity");
    float opacity = m_surfaceGlobalOpacity;
    for (const std::string& tag : mesh->GetTagNames())
    {
        const float ofTag = m_tagOpacities.try_emplace(tag, 1.0f).first->second;
        opacity = useHighest ? std::max(opacity, ofTag) : std::min(opacity, ofTag);
    }
    return std::min(opacity, 1.0f);
}

// A colour in `m_meshColors` wins, then the palette colour, then `fallback`, which is stored, so
// the first caller decides. A mesh without a colour that is first shown gets 204, or 0.8 from
// `GetMeshColor`, and a later save finds 204 and not its own fallback of 100.
glm::vec3 MeshManager::LookUpColor(const std::string& name, const glm::vec3& fallback)
{
    const std::lock_guard lock(m_colorMutex);
    if (const auto automatic = m_autoColors.find(name); automatic != m_autoColors.end() && !m_meshColors.contains(name))
        return automatic->second;
    return m_meshColors.try_emplace(name, fallback).first->second;
}

glm::vec3 MeshManager::GetMeshColor(const MeshPtr& mesh) { return LookUpColor(mesh->GetName(), k_shownColor) / 255.0f; }

void MeshManager::ClearAutoColors()
{
    const std::lock_guard lock(m_colorMutex);
    m_autoColors.clear();
}

std::vector<std::string> MeshManager::GetMeshSpecificTags(const MeshPtr& mesh) const
{
    const std::string& name = mesh->GetName();
    return ReadOr(std::vector<std::string>(), "tags", name, [&] { return GetStore().GetTagsOf(name); });
}

// Selecting and pointing

void MeshManager::SetSelectedMesh(MeshPtr mesh)
{
    // Off before on, so that selecting the same mesh again leaves it highlighted.
    if (m_selectedMesh)
        m_selectedMesh->SetHighlighted(false);
    if (mesh)
        mesh->SetHighlighted(true);
    m_selectedMesh = std::move(mesh);
    if (m_session.client)
        m_session.client->UpdateSelectedMesh(m_selectedMesh ? m_selectedMesh->GetName() : "");
}

void MeshManager::SetHoveredMesh(MeshPtr mesh, bool hand)
{
    MeshPtr& hovered = m_hoveredMeshes[hand];
    // The selected mesh keeps its highlight when a hand leaves it; without this test the reset in
    // each `Update` would switch it off.
    if (hovered && hovered != m_selectedMesh)
        hovered->SetHighlighted(false);
    if (mesh)
        mesh->SetHighlighted(true);
    hovered = std::move(mesh);
}

// Saving and deleting

void MeshManager::SaveMeshSetTransform(const glm::mat4& transform) { GetStore().PutSetTransform(transform); }

void MeshManager::SaveMeshTransform(const glm::mat4& transform, const std::string& name)
{
    GetStore().PutTransform(name, transform);
}

void MeshManager::SaveEditedMeshesAsync(const std::shared_ptr<MeshSet>& meshSet, std::function<void(bool saved)> done)
{
    const auto batch = std::make_shared<SaveBatch>(SaveBatch{.meshSet = meshSet, .done = std::move(done)});
    const std::vector<MeshPtr> meshes = meshSet->GetMeshListCopy();
    // Looks only at the end of the list, so it relies on modified meshes standing last: of 10
    // meshes with 3 modified, the last 3 are examined. The `min` is there because `last` must not
    // be asked for more than the span holds.
    for (const MeshPtr& mesh : std::span(meshes).last(std::min(meshSet->GetModifiedCount(), meshes.size())))
    {
        if (mesh->IsModified() && mesh->HasCpuData())
            QueueSave(batch, mesh);
    }
    // With nothing to save, `done` runs before this method returns.
    if (batch->remaining == 0 && batch->done)
        batch->done(true);
}

void MeshManager::QueueSave(const std::shared_ptr<SaveBatch>& batch, const MeshPtr& mesh)
{
    // Must stay outside the lock below: `LookUpColor` takes the same mutex, which is not
    // recursive. The colour found then becomes the stored one, so `ClearAutoColors` no longer
    // affects this mesh.
    const glm::vec3 color = LookUpColor(mesh->GetName(), k_savedColor);
    {
        const std::lock_guard lock(m_colorMutex);
        m_meshColors[mesh->GetName()] = color;
        m_autoColors.erase(mesh->GetName());
    }

    // The worker gets the geometry for itself, and the mesh goes on being drawn.
    const auto copy = std::make_shared<SurfaceMesh>(mesh->GetName());
    copy->SetGeometry(mesh->TakeCpuData());
    // Counted down only in `finish`, on the frame thread, so it cannot reach zero while
    // `SaveEditedMeshesAsync` is still queueing.
    ++batch->remaining;
    AddPendingTasks(1);

    // Past `PushTask`, for this must be done even if the project is closing.
    m_taskManager.PushTask([this, batch, mesh, copy, color, store = GetStore()](TaskManager::Continuation& finish) {
        const bool isSaved = copy->SaveToProject(store, color);
        finish = [this, batch, mesh, copy, isSaved] {
            // After a failure the geometry goes back to the mesh, which is still marked modified,
            // so a later save can try again.
            isSaved ? mesh->SetModified(false) : mesh->SetGeometry(copy->TakeCpuData());
            batch->hasFailed |= !isSaved;
            if (--batch->remaining == 0)
                FinishSaving(*batch);
            // Comes after `FinishSaving`, so `HasPendingTasks` is still true while `done` runs.
            AddPendingTasks(-1);
        };
    });
}

void MeshManager::FinishSaving(const SaveBatch& batch)
{
    // Recounted before `done` is called, so that the callback sees the new count.
    if (const auto meshSet = batch.meshSet.lock())
        meshSet->RecountModifiedMeshes();
    if (!batch.hasFailed)
        Print(LogInfo, "New meshes have been saved.");
    if (batch.done)
        batch.done(!batch.hasFailed);
}

bool MeshManager::SaveMesh(const MeshPtr& mesh)
{
    mesh->RemovePaintedVertices();
    return mesh->SaveToProject(GetStore(), LookUpColor(mesh->GetName(), k_savedColor));
}

bool MeshManager::SaveMeshGeometry(const std::string& name, const MeshGeometry& geometry)
{
    if (GetStore().StoreGeometry(name, geometry, LookUpColor(name, k_savedColor)))
        return true;
    QZERROR("Could not save the mesh %s: the project cannot be written to", name.c_str());
    return false;
}

void MeshManager::DeleteMeshRecords(const std::string& name)
{
    if (!name.empty())
        GetStore().Delete(name);
}

void MeshManager::CopyMeshMaterials(const std::string& source, const std::vector<std::string>& targets)
{
    // A copy asked for once closing has begun is dropped.
    if (!m_stopRequested)
        GetStore().CopyMaterials(source, targets);
}
