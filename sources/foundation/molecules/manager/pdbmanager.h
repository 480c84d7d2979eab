#pragma once

#include "application/sceneservices.h"
#include "foundation/molecules/molecule.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <glm/mat4x4.hpp>

#include <atomic>
#include <memory>
#include <mutex>

class BaseProject;
class Core;
class GeometryRenderer;

/// The protein structures of a project: draws them as balls and sticks, and lets a hand pick their atoms.
/// `Update` may run on a worker; everything else belongs to the frame thread.
class PDBManager : public ProjectFeature
{
public:
#ifndef SWIG
    /// Draws with the objects, the head and the labels of `scene`.
    explicit PDBManager(const SceneServices& scene);
    /// With the scene that `core` lends.
    explicit PDBManager(const ServiceLender* core);
#else
    explicit PDBManager(Core* core);
#endif
    ~PDBManager();

    /// Replaces the structures by those of the database's experiment. One that is missing or damaged is skipped.
    void InjectDB(ProjectIO::DBAccessor database);
    bool HasPDBs() const { return !m_structures.empty(); }
    /// Only its scale is used, for the sizes of atoms and bonds.
    void SetTransform(const glm::mat4 transform) { m_transform = transform; }

    /// Adds the structures as persistent geometry, placed as the last `UpdateSynchronous` found the project.
    void Update(GeometryRenderer* renderer, BaseProject* project);
    /// Once a frame: follows the project and the settings, and adds the label of the atom that is pointed at.
    void UpdateSynchronous(GeometryRenderer* renderer, BaseProject* project);

    glm::ivec3 GetAtomColor(const Atom& atom) const;
    static std::string GetAtomInfoText(const Atom& atom);

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void DrawInBackground(GeometryRenderer& geometry) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    class Structure;
    class Painter;

    /// Where the structures are, in the project's local coordinates.
    struct Placement
    {
        glm::mat4 toProject{1};
        /// The size in the room of one unit of a structure.
        float unit = 1;
        glm::vec3 viewPoint{0};
        /// Bonds further from the viewer are left out.
        float cullDistance = 0;
    };

    Placement FindPlacement(BaseProject& project) const;
    void SetInteractionEnabled(bool enabled);
    void DrawLabel(GeometryRenderer& renderer, const Atom& atom) const;

    BaseProject* m_project = nullptr;
    SceneServices m_scene;
    glm::mat4 m_transform{1};
    bool m_interactionEnabled = false;
    bool m_largeStructure = false;
    std::atomic<bool> m_chainColoring;

    /// The frame thread changes these two under the lock; `Update` copies them under it.
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Structure>> m_structures;
    std::optional<Placement> m_placement;
};
