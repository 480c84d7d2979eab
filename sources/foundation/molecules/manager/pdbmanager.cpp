/*
 * Loads the structures that a project lists, draws them, and registers a pickable point for each
 * atom while interaction is on. InjectDB builds the structures; after that UpdateSynchronous works
 * out each frame where they are, publishes that placement under the mutex and moves the points.
 * Update may run on another thread: it copies the structures and the placement under the same
 * mutex and draws from the copies. Events of the points set atomic flags in their structure, which
 * decide whether Update draws it whole or around one residue, and which atom gets a label.
 */
#include "foundation/molecules/manager/pdbmanager.h"

#include "configsettings/configmanager.h"
#include "foundation/meshset/meshset.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/objectscene.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/transformation/itransformation.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <cinttypes>

namespace
{
constexpr const char* k_objectGroup = "PDB";
constexpr size_t k_largeStructureAtoms = 1'000'000;
constexpr float k_atomScale = 0.3f;
constexpr float k_bondRadius = 0.1f;
constexpr float k_highlightedScale = 1.5f;
constexpr float k_backgroundScale = 0.25f;
// Relative to the drawn ball: an atom with radius factor 1 is drawn with radius 0.3 and picked
// within 1.2, both times the placement's unit.
constexpr float k_pickScale = 4;
constexpr float k_cullDistance = 180;
const glm::ivec3 k_backgroundColor(100);

glm::vec3 Place(const glm::mat4& matrix, const Atom& atom) { return matrix * glm::vec4(atom.position, 1); }

/// The record in the project, or else the one in the user's stock.
std::optional<Molecule> LoadMolecule(const ProjectIO::DBAccessor& database, const std::string& name)
{
    try
    {
        // A record without chains counts as none, and one whose reading throws is logged; both
        // lead on to the user's stock.
        Molecule molecule = database.GetRecord<Molecule>(database.ScopedKey("embeddedPDBs::" + name));
        if (!molecule.chains.empty())
            return molecule;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "The embedded structure %s is damaged: %s", name.c_str(), error.what());
    }
    return MoleculeFiles::ReadMolecule(name);
}

// The constant exists for its initialiser, which registers the factory during static
// initialisation.
const bool k_registered = ProjectFeatureRegistry::Register<PDBManager>(
    "protein structures", [](const ProjectServices& services) -> ProjectFeatureRegistry::Feature {
        return std::make_unique<PDBManager>(
            SceneServices{.world = services.transform, .objects = services.scene, .labels = services.labels});
    });
} // namespace

void PDBManager::Attach(const ProjectServices& services) { m_project = &services.project; }

// The frame's call goes to UpdateSynchronous, not to the overload of Update that takes a renderer;
// that one is reached through DrawInBackground.
void PDBManager::Update(const FeatureFrame& frame) { UpdateSynchronous(frame.geometry, m_project); }

void PDBManager::DrawInBackground(GeometryRenderer& geometry) { Update(&geometry, m_project); }

void PDBManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

/// A molecule, with a point to pick for each atom. Only `GetMolecule` and `GetHighlight` are for other threads.
class PDBManager::Structure : public std::enable_shared_from_this<Structure>
{
public:
    // Points into the structure's own molecule, so a target is valid only as long as its
    // structure.
    struct Target
    {
        const Residue* residue;
        const Atom* atom;
        InteractivePointPtr point;
    };

    explicit Structure(Molecule molecule) : m_molecule(std::move(molecule)) {}

    const Molecule& GetMolecule() const { return m_molecule; }
    /// The atom that is selected, or else pointed at; null if none is.
    const Target* GetHighlight() const { return m_selected || m_hovered ? m_highlight.load() : nullptr; }

    void Register(ObjectScene& scene)
    {
        // The points are made at the first registration and used again whenever interaction is
        // switched back on. The structure must by then belong to a shared_ptr, or weak_from_this
        // gives the handlers an empty pointer and they do nothing.
        if (m_targets.empty())
            CreateTargets();
        std::vector<InteractiveObjectPtr> points;
        for (const Target& target : m_targets)
            points.push_back(target.point);
        scene.AddObjects(std::move(points), k_objectGroup);
    }

    // The pointer in m_highlight stays as it is; GetHighlight ignores it while both flags are
    // false.
    void DropHighlight() { m_selected = m_hovered = false; }

    void MovePoints(const glm::mat4& toRoom, float unit)
    {
        // Nothing is moved while the matrix stays the same, which spares a walk over all atoms in
        // most frames of a project at rest. The initial zero matrix differs from any real
        // placement, so the first call does move the points.
        if (std::exchange(m_pointsPlacedBy, toRoom) == toRoom)
            return;
        for (const Target& target : m_targets)
        {
            target.point->SetPosition(Place(toRoom, *target.atom));
            target.point->SetRadius(target.atom->element.radiusFactor * k_pickScale * k_atomScale * unit);
        }
    }

private:
    void CreateTargets()
    {
        for (const Chain& chain : m_molecule.chains)
        {
            for (const Residue& residue : chain.residues)
            {
                for (const Atom& atom : residue.atoms)
                    m_targets.push_back({&residue, &atom, std::make_shared<InteractiveFixedPoint>()});
            }
        }
        // Connected only once the list is complete: the handlers keep references to its elements,
        // which a growing vector would move elsewhere.
        for (const Target& target : m_targets)
            Connect(target);
    }

    void Connect(const Target& target)
    {
        // A tool may hold a point for longer than the structure lives.
        const auto handler = [&](void (*handle)(Structure&, const Target&)) {
            // The target is an element of m_targets, so it is touched only after the lock has
            // shown that the structure is alive. The generic parameters let one wrapper fit events
            // with different arguments.
            return [structure = weak_from_this(), &target, handle](auto...) {
                if (const auto alive = structure.lock())
                    handle(*alive, target);
            };
        };
        target.point->SetOnHoverBegin(handler([](Structure& structure, const Target& hovered) {
            // Pointing at another atom does not take the highlight from a selected one. After
            // hovering over and grabbing the same atom, deselecting it leaves it highlighted until
            // the hover ends, since both flags were set.
            if (!structure.m_selected)
                structure.Highlight(hovered, structure.m_hovered);
        }));
        target.point->SetOnGrab(handler(
            [](Structure& structure, const Target& chosen) { structure.Highlight(chosen, structure.m_selected); }));
        target.point->SetOnHoverEnd(handler([](Structure& structure, const Target&) { structure.m_hovered = false; }));
        target.point->SetOnDeselect(handler([](Structure& structure, const Target&) { structure.m_selected = false; }));
    }

    void Highlight(const Target& target, std::atomic<bool>& reason)
    {
        // The pointer is stored before the flag, so a thread that sees the flag set also finds a
        // target.
        m_highlight = &target;
        reason = true;
    }

    // Constant because the targets, and through them m_highlight, hold addresses inside it, and
    // because another thread may be drawing it.
    const Molecule m_molecule;
    std::vector<Target> m_targets;
    glm::mat4 m_pointsPlacedBy{0};
    std::atomic<const Target*> m_highlight = nullptr;
    std::atomic<bool> m_selected = false;
    std::atomic<bool> m_hovered = false;
};

// Made anew for each Update and holds only references, so the manager, the renderer and the
// placement must outlive it.
class PDBManager::Painter
{
public:
    Painter(const PDBManager& manager, GeometryRenderer& renderer, const Placement& placement)
        : m_manager(manager), m_renderer(renderer), m_placement(placement)
    {
    }

    void DrawWhole(const Molecule& molecule)
    {
        for (const Chain& chain : molecule.chains)
        {
            for (const Residue& residue : chain.residues)
                DrawBonds(residue.bonds);
            DrawAtoms(chain.atoms, 1);
        }
        // Bonds that belong to the molecule rather than to one residue, such as those MmcifReader
        // resolves from its connection records.
        DrawBonds(molecule.bonds);
    }

    /// One residue, large, in a grey haze of the rest.
    void DrawHighlight(const Molecule& molecule, const Residue& residue)
    {
        DrawBonds(residue.bonds);
        DrawAtoms(residue.atoms, k_highlightedScale);
        for (const Chain& chain : molecule.chains)
            DrawAtoms(chain.atoms, k_backgroundScale, k_backgroundColor);
    }

private:
    void DrawAtoms(const std::vector<Atom>& atoms, float scale, std::optional<glm::ivec3> color = {})
    {
        for (const Atom& atom : atoms)
            AddVertex(atom, atom.element.radiusFactor * k_atomScale * scale, color);
        m_renderer.CommitSpheres();
    }

    void DrawBonds(const std::vector<Bond>& bonds)
    {
        for (const Bond& bond : bonds)
        {
            // Only the first atom is measured, so a bond is drawn or left out as a whole. Unless
            // the structures are large the limit is infinity, and no bond at a finite distance is
            // dropped.
            if (glm::distance(m_placement.viewPoint, Place(m_placement.toProject, bond.first)) >=
                m_placement.cullDistance)
                continue;
            AddVertex(bond.second, k_bondRadius);
            AddVertex(bond.first, k_bondRadius);
            // Committed bond by bond, so that the two vertices of one bond are not joined to those
            // of the next.
            m_renderer.CommitSWCCylinders();
        }
    }

    void AddVertex(const Atom& atom, float radius, std::optional<glm::ivec3> color = {})
    {
        // Callers give radii in units of the structure; this is the one place that scales them.
        m_renderer.AddVertexIntColor(Place(m_placement.toProject, atom), radius * m_placement.unit,
                                     color ? *color : m_manager.GetAtomColor(atom));
    }

    const PDBManager& m_manager;
    GeometryRenderer& m_renderer;
    const Placement& m_placement;
};

PDBManager::PDBManager(const SceneServices& scene)
    : m_scene(scene), m_chainColoring(ConfigManager::GetBoolVariable("pdbChainColoring"))
{
}

PDBManager::PDBManager(const ServiceLender* core) : PDBManager(core ? core->GetSceneServices() : SceneServices()) {}

PDBManager::~PDBManager()
{
    // Takes the points out of the scene, which would otherwise keep them after the manager is
    // gone.
    if (HasPDBs())
        SetInteractionEnabled(false);
}

void PDBManager::InjectDB(ProjectIO::DBAccessor database)
{
    const std::string prefix = database.ScopedKey("pdb::");
    std::vector<std::pair<std::string, glm::mat4>> entries;
    database.GetRecordsWithPrefix(prefix, entries);

    std::vector<std::shared_ptr<Structure>> structures;
    size_t atomCount = 0;
    for (const auto& [key, transform] : entries)
    {
        // The rest of the key after the prefix is the structure's name: a key that ends in
        // "pdb::1abc" loads "1abc".
        std::optional<Molecule> molecule = LoadMolecule(database, key.substr(prefix.size()));
        if (!molecule || molecule->chains.empty())
            continue;
        atomCount += molecule->CountAtoms();
        structures.push_back(std::make_shared<Structure>(std::move(*molecule)));
    }

    // The atoms of all structures count together, and exactly 1,000,000 is not yet large. A large
    // project also has the interaction setting turned off, so UpdateSynchronous registers no
    // points unless the setting is turned on again.
    m_largeStructure = atomCount > k_largeStructureAtoms;
    if (m_largeStructure)
        ConfigManager::SetBoolVariable("enablePDBInteraction", false);
    // Must come before the exchange below, while m_structures still holds the old structures whose
    // points and highlights are to go. The next UpdateSynchronous registers the new ones if the
    // setting allows it.
    SetInteractionEnabled(false);

    // Taken only now, so that a drawing thread does not wait while files are read and parsed.
    const std::lock_guard lock(m_mutex);
    m_structures = std::move(structures);
}

void PDBManager::SetInteractionEnabled(bool enabled)
{
    // UpdateSynchronous calls this every frame, so an unchanged state must cost nothing and must
    // not register the points twice.
    if (std::exchange(m_interactionEnabled, enabled) == enabled)
        return;

    ObjectScene& scene = *m_scene.objects;
    if (!enabled)
        scene.ClearObjects(k_objectGroup);
    for (const auto& structure : m_structures)
    {
        // Dropped in both directions, so that no highlight outlasts the registration of the points
        // it came from.
        structure->DropHighlight();
        if (enabled)
            structure->Register(scene);
    }
}

PDBManager::Placement PDBManager::FindPlacement(BaseProject& project) const
{
    const ITransformation& transformation = *project.GetTransformation();
    Placement placement;
    if (const std::shared_ptr<MeshSet> meshes = project.GetMeshSetPtr())
        placement.toProject = meshes->GetTransform();
    // The length of a transformed unit diagonal, free of rotation and translation. A uniform scale
    // of 2 gives 2; an uneven one gives the root mean square, so (1, 1, 4) gives about 2.45.
    const float scale = glm::length(glm::mat3(placement.toProject * m_transform) * glm::normalize(glm::vec3(1)));
    placement.unit = transformation.GetScale() * scale;
    // The head is brought into the project's local coordinates, the same ones toProject leads to,
    // so that DrawBonds can compare distances directly.
    placement.viewPoint = transformation.WorldToLocal(m_scene.world->GetHeadPosition());
    // The limit shrinks and grows with the structure: at a scale of 0.5 bonds are left out from 90
    // local units on.
    placement.cullDistance = m_largeStructure ? k_cullDistance * scale : std::numeric_limits<float>::infinity();
    return placement;
}

void PDBManager::Update(GeometryRenderer* renderer, BaseProject*)
{
    std::unique_lock lock(m_mutex);
    // The copied shared pointers keep the structures alive until they are drawn, even if InjectDB
    // replaces them meanwhile. Drawing itself happens without the lock.
    const std::vector structures = m_structures;
    const std::optional placement = m_placement;
    lock.unlock();
    // There is no placement until UpdateSynchronous has run once with structures loaded; until
    // then nothing is drawn.
    if (!placement || !renderer)
        return;

    Painter painter(*this, *renderer, *placement);
    for (const auto& structure : structures)
    {
        if (const Structure::Target* highlight = structure->GetHighlight())
            painter.DrawHighlight(structure->GetMolecule(), *highlight->residue);
        else
            painter.DrawWhole(structure->GetMolecule());
        renderer->MarkPersistent();
    }
}

void PDBManager::UpdateSynchronous(GeometryRenderer* renderer, BaseProject* project)
{
    if (!HasPDBs() || !renderer || !project)
        return;

    const Placement placement = FindPlacement(*project);
    {
        // Only the writing needs the lock. This thread is the only one that changes the placement,
        // so DrawLabel may read it without.
        const std::lock_guard lock(m_mutex);
        m_placement = placement;
    }
    m_chainColoring = ConfigManager::GetBoolVariable("pdbChainColoring");
    SetInteractionEnabled(ConfigManager::GetBoolVariable("enablePDBInteraction"));
    // Without interaction there are no points to move and no label; Update goes on drawing the
    // structures.
    if (!m_interactionEnabled)
        return;

    for (const auto& structure : m_structures)
    {
        // The points live in the room, so the project's own transform is applied on top of
        // toProject. The drawn vertices get toProject alone.
        structure->MovePoints(project->GetTransformation()->GetCorrectedTransform() * placement.toProject,
                              placement.unit);
        if (const Structure::Target* highlight = structure->GetHighlight())
            DrawLabel(*renderer, *highlight->atom);
    }
}

void PDBManager::DrawLabel(GeometryRenderer& renderer, const Atom& atom) const
{
    constexpr float k_pixelSize = 0.0005f;
    constexpr float k_risePerPixel = 0.05f;
    const glm::ivec4 white(255);

    const std::string text = GetAtomInfoText(atom);
    TextEngine& engine = TextEngine::GetInstance();
    const int style = engine.GetFontStyleIndex("ScaleBar");
    const glm::ivec2 size = engine.GetTextSize(text, white, style);

    // Lifts the label in proportion to its height: text 40 pixels tall is raised by 2 units along
    // z.
    const glm::vec3 rise(0, 0, k_risePerPixel * float(size.y));
    renderer.AddVertex(Place(m_placement->toProject, atom) + rise, k_pixelSize, {200, 200, 0, 255});
    renderer.SetTexture(m_scene.labels->GetTexture(text, white, {0, 0, 0, 1}, style, size, true), size, size / 2);
    renderer.CommitBillboards();
}

glm::ivec3 PDBManager::GetAtomColor(const Atom& atom) const
{
    if (!m_chainColoring)
        return {atom.element.r, atom.element.g, atom.element.b};

    // Mixes the two characters so that neighbouring chains get clearly different colours. A blank
    // second character counts as '1': chain "A" has a = 65 and b = 49 and gets (220, 2, 213),
    // while "B" gets (9, 183, 132). The casts keep characters above 127 positive, and even 255
    // cubed fits into 32 bits.
    const auto [first, second] = atom.chain.characters;
    const uint32_t a = uint8_t(first), b = uint8_t(second == ' ' ? '1' : second);
    return glm::uvec3(a * a * b, a * b * b >> 1, (a * a >> 1) * b) % 255u;
}

std::string PDBManager::GetAtomInfoText(const Atom& atom)
{
    // The precisions match the widths of the names, so printing stops there without needing a
    // terminating zero.
    return ZR::Format("Atom: %.4s\nSerial: %" PRId64 "\nResidue: %.3s \nSequence: %" PRId64 "\nChain: %.2s",
                      atom.name.View().data(), atom.serial, atom.residueName.View().data(), atom.residueSequence,
                      atom.chain.View().data());
}
