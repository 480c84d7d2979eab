#pragma once

#include "foundation/records/drawingnode.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <glm/gtc/type_precision.hpp>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class BaseProject;
class MultiplayerClient;
class NarrationStatus;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Camera;
class Texture;
} // namespace ZR

/// The free-hand strokes painted into a project, and each hand's brush.
///
/// Every user of a session has a list of strokes, which grows node by node from the world state. Outside a session the
/// user draws into the first list, the only one that is stored. Frame thread only, with the OpenGL context current.
class DrawingManager : public ProjectFeature
{
public:
    using DrawingNode = Records::DrawingNode;
    using NodeCommand = Records::NodeCommand;
    using BrushType = Records::BrushType;
    using Stroke = std::vector<DrawingNode>;

    static constexpr int k_colorCount = 8;
    /// With this colour the tool erases.
    static constexpr int k_eraserColorIndex = 7;

    /// `narration` may be null; a playing narration's drawings are replayed from the world state like a peer's.
    DrawingManager(MultiplayerClient& session, const StateSync::WorldState& world, BaseProject* project,
                   const NarrationStatus* narration = nullptr);

    /// Loads the drawing. Throws if it is damaged.
    void InjectDB(ProjectIO::DBAccessor database);
    /// Takes the other users' nodes, and adds all strokes to this frame's geometry.
    void Update(float seconds);

    // Strokes, in the project's local coordinates

    void PushStroke(const Stroke& stroke);
    /// An index into `GetUserStrokes`.
    void EraseStroke(int index);
    void ClearDrawings(bool skipSave);
    /// On an empty drawing, either brings back all that was removed.
    void Undo();
    void Redo();
    std::vector<Stroke>* GetUserStrokes();

    // This frame's geometry, in the room. A stroke is its points, `EndGeometryStroke` and its brush type.

    void PushGeometryPoint(glm::vec3 position, float size, glm::ivec3 color, glm::vec3 normal);
    void EndGeometryStroke();
    void PushGeometryBrushType(BrushType type);
    /// All three at once, for a stroke in local coordinates.
    void PushGeometryStroke(const Stroke& stroke);
    /// Leaves depth test (GL_LEQUAL), culling, blending and sRGB writes enabled.
    void Draw(const ZR::Camera* camera, const glm::mat4& model = glm::mat4(1)) const;
    void ClearGeometry();

    // The brushes

    int GetColorIndex(bool isRightHand) const { return m_brushes[isRightHand].colorIndex; }
    /// One past either end gives the other end.
    void SetColorIndex(int index, bool isRightHand);
    void SetColorIndexUnchecked(int index, bool isRightHand) { m_brushes[isRightHand].colorIndex = index; }
    glm::ivec3 GetColor(bool isRightHand) const;
    /// One pixel of that colour.
    std::shared_ptr<ZR::Texture> GetColorTexture(bool isRightHand) const;
    /// The colour to return to after erasing.
    int GetSavedColorIndex(bool isRightHand) const { return m_brushes[isRightHand].savedColorIndex; }
    void SetSavedColorIndex(int index, bool isRightHand) { m_brushes[isRightHand].savedColorIndex = index; }
    BrushType GetBrushType(bool isRightHand) const { return m_brushes[isRightHand].type; }
    void SetBrushType(BrushType type, bool isRightHand) { m_brushes[isRightHand].type = type; }
    /// One for each hand's menu.
    std::pair<bool, bool> GetMenuRefreshFlags() const { return m_menuRefreshFlags; }
    void SetMenuRefreshFlags(std::pair<bool, bool> flags) { m_menuRefreshFlags = flags; }

private:
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    static constexpr size_t k_userSlots = 32;

    struct Brush
    {
        int colorIndex = 0;
        int savedColorIndex = 0;
        BrushType type = BrushType::Cube;
    };

    struct Vertex
    {
        glm::vec3 position;
        float size;
        glm::vec3 normal;
        glm::u8vec4 color;
    };

    bool HasUserSlot() const;
    void ClearSessionStrokes();
    void Save();
    void ReplaySharedNodes();
    void ReplayNarrationNodes();

    MultiplayerClient& m_session;
    const StateSync::WorldState& m_world;
    BaseProject* m_project;
    const NarrationStatus* m_narration;
    /// The last node of each slot that a narration's world state held, so that a held node is applied once.
    std::array<DrawingNode, k_userSlots> m_lastNarrationNodes{};
    ProjectIO::DBAccessor m_database;

    std::array<std::vector<Stroke>, k_userSlots> m_userStrokes;
    std::vector<Stroke> m_removedStrokes;

    std::vector<Vertex> m_openGeometry;
    std::vector<std::vector<Vertex>> m_geometry;
    std::vector<BrushType> m_geometryBrushTypes;

    std::array<Brush, 2> m_brushes;
    std::array<std::shared_ptr<ZR::Texture>, k_colorCount> m_colorTextures;
    std::pair<bool, bool> m_menuRefreshFlags{false, false};
};
