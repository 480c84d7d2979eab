#include "foundation/drawingmanager/drawingmanager.h"

#include "hud/solidtexture.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "statesync/statebuffer.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstats/renderstats.h"

#include <algorithm>

using Stroke = DrawingManager::Stroke;
using Records::DrawingNode;
using Records::NodeCommand;

namespace
{
const std::string k_drawings = "drawings";
constexpr glm::ivec3 k_colors[DrawingManager::k_colorCount] = {{255, 0, 15},  {255, 127, 0},  {255, 240, 15},
                                                               {0, 240, 15},  {0, 255, 255},  {0, 0, 255},
                                                               {139, 0, 139}, {255, 255, 255}};
/// Of a line with adjacency.
constexpr size_t k_verticesPerSegment = 4;

int ValidColorIndex(int index) { return std::clamp(index, 0, DrawingManager::k_colorCount - 1); }

void MoveLast(std::vector<Stroke>& from, std::vector<Stroke>& to)
{
    if (from.empty())
        return;
    to.push_back(std::move(from.back()));
    from.pop_back();
}

void Apply(const DrawingNode& node, std::vector<Stroke>& strokes)
{
    const auto isWithinEraser = [&](const DrawingNode& other) {
        return glm::distance(other.position, node.position) < node.size;
    };

    switch (node.command)
    {
    case NodeCommand::AddPoint:
        if (strokes.empty() || strokes.back().empty() || strokes.back().back().strokeId != node.strokeId)
            strokes.emplace_back();
        strokes.back().push_back(node);
        break;
    case NodeCommand::Erase:
        std::erase_if(strokes, [&](const Stroke& stroke) { return std::ranges::any_of(stroke, isWithinEraser); });
        break;
    case NodeCommand::Clear:
        strokes.clear();
        break;
    case NodeCommand::None:
        break;
    }
}

const ZR::Program& BeginBrushDrawing(const ZR::Camera& camera, const glm::mat4& model)
{
    constexpr int k_piecesPerSegment = 8;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const ZR::Program& program =
        *ZR::ShaderManager::GetInstance()->GetProgram("FlatLitBrush.fs", "FlatLitBrush.vs", "FlatLitBrush.gs");
    program.Use();
    program.u_WVP.Set(camera.GetProjectionMatrix() * camera.GetViewMatrix() * model);
    program.u_eyePosition.Set(camera.GetWorldMatrix()[3]);
    program.SetUniform("u_sunDirection", glm::vec3(1, 0, 1));
    program.SetUniform("u_sunLuminance", glm::vec3(0.5f));
    program.SetUniform("u_skyLuminance", glm::vec3(0.8f));
    program.SetUniform("u_smoothing", k_piecesPerSegment);
    return program;
}

const bool k_registered = ProjectFeatureRegistry::Register<DrawingManager>(
    "drawings", [](const ProjectServices& services) -> ProjectFeatureRegistry::Feature {
        return std::make_unique<DrawingManager>(*services.session, *services.world, &services.project,
                                                services.narration);
    });
} // namespace

void DrawingManager::Update(const FeatureFrame& frame) { Update(frame.seconds); }

void DrawingManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

DrawingManager::DrawingManager(MultiplayerClient& session, const StateSync::WorldState& world, BaseProject* project,
                               const NarrationStatus* narration)
    : m_session(session), m_world(world), m_project(project), m_narration(narration)
{
    for (int index = 0; index < k_colorCount; ++index)
        FillWithColor(*(m_colorTextures[index] = ZR::Texture::Create()), {k_colors[index], 255});
}

void DrawingManager::InjectDB(ProjectIO::DBAccessor database)
{
    m_database = database;
    if (HasUserSlot())
        ClearSessionStrokes();
    else
        m_userStrokes = {};
    m_removedStrokes.clear();
    m_lastNarrationNodes = {};
    m_userStrokes[0] = m_database.GetRecord<std::vector<Stroke>>(m_database.ScopedKey(k_drawings));
}

void DrawingManager::Save()
{
    if (!m_session.IsActiveState())
        m_database.PutRecord(m_database.ScopedKey(k_drawings), m_userStrokes[0]);
}

// Strokes

bool DrawingManager::HasUserSlot() const { return size_t(m_session.GetUserId()) < k_userSlots; }

std::vector<Stroke>* DrawingManager::GetUserStrokes()
{
    return &m_userStrokes[HasUserSlot() ? m_session.GetUserId() : 0];
}

void DrawingManager::ClearSessionStrokes()
{
    GetUserStrokes()->clear();
    m_session.UpdateDrawingPoints({.command = NodeCommand::Clear});
}

void DrawingManager::PushStroke(const Stroke& stroke)
{
    const bool isConnected = m_session.GetState() == MultiplayerClient::Connected;
    (isConnected ? *GetUserStrokes() : m_userStrokes[0]).push_back(stroke);
    Save();
}

void DrawingManager::EraseStroke(int index)
{
    if (std::vector<Stroke>& strokes = *GetUserStrokes(); size_t(index) < strokes.size())
        strokes.erase(strokes.begin() + index);
    Save();
}

void DrawingManager::ClearDrawings(bool skipSave)
{
    if (HasUserSlot())
        return ClearSessionStrokes();

    m_removedStrokes = std::move(m_userStrokes[0]);
    m_userStrokes = {};
    if (!skipSave)
        Save();
}

void DrawingManager::Undo()
{
    if (m_userStrokes[0].empty())
        m_userStrokes[0].swap(m_removedStrokes);
    else
        MoveLast(m_userStrokes[0], m_removedStrokes);
    Save();
}

void DrawingManager::Redo()
{
    if (m_userStrokes[0].empty())
        m_userStrokes[0].swap(m_removedStrokes);
    else
        MoveLast(m_removedStrokes, m_userStrokes[0]);
    Save();
}

void DrawingManager::Update(float)
{
    if (m_session.GetState() == MultiplayerClient::Connected)
        ReplaySharedNodes();
    else if (m_narration && m_narration->IsPlaying())
        ReplayNarrationNodes();
    for (const std::vector<Stroke>& strokes : m_userStrokes)
        for (const Stroke& stroke : strokes)
            PushGeometryStroke(stroke);
}

/// Each snapshot carries one node per user, and the world state keeps those of every snapshot of this frame.
void DrawingManager::ReplaySharedNodes()
{
    const MultiplayerClient& client = m_session;
    for (const auto& [slot, node] : m_world.m_arrivedDrawingNodes)
        if (slot < k_userSlots && int(slot) != client.GetUserId() && (client.GetClientSlots() >> slot & 1))
            Apply(node, m_userStrokes[slot]);
}

/// A narration's stream sets each slot's node in place; a node stays there until the slot's next one replaces it.
void DrawingManager::ReplayNarrationNodes()
{
    const std::vector<DrawingNode> nodes = m_world.m_buffer.GetSlot(StateSync::Sections::DrawingPoints);
    for (size_t slot = 0; slot < std::min(nodes.size(), k_userSlots); ++slot)
    {
        const DrawingNode& node = nodes[slot];
        DrawingNode& last = m_lastNarrationNodes[slot];
        if (node.command == NodeCommand::None || (node.position == last.position && node.command == last.command))
            continue;
        last = node;
        if (int(slot) != m_session.GetUserId())
            Apply(node, m_userStrokes[slot]);
    }
}

// Geometry

void DrawingManager::PushGeometryPoint(glm::vec3 position, float size, glm::ivec3 color, glm::vec3 normal)
{
    m_openGeometry.push_back({position, size, normal, {color, 255}});
}

void DrawingManager::EndGeometryStroke()
{
    if (m_openGeometry.empty())
        return;

    // OpenGL draws nothing of a shorter strip.
    while (m_openGeometry.size() > 1 && m_openGeometry.size() < k_verticesPerSegment)
        m_openGeometry.push_back(m_openGeometry.back());
    m_geometry.push_back(std::exchange(m_openGeometry, {}));
}

void DrawingManager::PushGeometryBrushType(BrushType type) { m_geometryBrushTypes.push_back(type); }

void DrawingManager::PushGeometryStroke(const Stroke& stroke)
{
    if (stroke.empty())
        return;

    const glm::mat4 toWorld = m_project->GetTransformation()->GetCorrectedTransform();
    const float scale = m_project->GetTransformation()->GetScale();
    for (const DrawingNode& node : stroke)
    {
        PushGeometryPoint(toWorld * glm::vec4(node.position, 1), scale * node.size, node.color,
                          glm::mat3(toWorld) * node.normal);
    }
    EndGeometryStroke();
    PushGeometryBrushType(stroke.front().brushType);
}

void DrawingManager::ClearGeometry()
{
    m_openGeometry.clear();
    m_geometry.clear();
    m_geometryBrushTypes.clear();
}

void DrawingManager::Draw(const ZR::Camera* camera, const glm::mat4& model) const
{
    if (m_geometry.empty())
        return;

    const ZR::Program& program = BeginBrushDrawing(*camera, model);
    for (size_t i = 0; i < std::min(m_geometry.size(), m_geometryBrushTypes.size()); ++i)
    {
        const std::vector<Vertex>& vertices = m_geometry[i];
        if (vertices.size() < k_verticesPerSegment)
            continue;

        program.SetUniform("u_brushMode", int(m_geometryBrushTypes[i]));
        program.SetUniform("u_lastPoint", int(vertices.size() - k_verticesPerSegment));
        const ZR::ScopedAttribute position(program.a_pos.location, 3, GL_FLOAT, sizeof(Vertex), &vertices[0].position);
        const ZR::ScopedAttribute size(program.a_weight.location, 1, GL_FLOAT, sizeof(Vertex), &vertices[0].size);
        const ZR::ScopedAttribute normal(program.a_normal.location, 3, GL_FLOAT, sizeof(Vertex), &vertices[0].normal);
        const ZR::ScopedAttribute color(program.a_color.location, 4, GL_UNSIGNED_BYTE, sizeof(Vertex),
                                        &vertices[0].color);
        glDrawArrays(GL_LINE_STRIP_ADJACENCY, 0, GLsizei(vertices.size()));

        ZR::RenderStats::Get().AddDrawCall();
        ZR::RenderStats::Get().AddTriangles(int(vertices.size() / 2));
    }
    glEnable(GL_CULL_FACE);
}

// Brushes

void DrawingManager::SetColorIndex(int index, bool isRightHand)
{
    SetColorIndexUnchecked(index >= k_colorCount ? 0 : index < 0 ? k_colorCount - 1 : index, isRightHand);
}

glm::ivec3 DrawingManager::GetColor(bool isRightHand) const
{
    return k_colors[ValidColorIndex(GetColorIndex(isRightHand))];
}

std::shared_ptr<ZR::Texture> DrawingManager::GetColorTexture(bool isRightHand) const
{
    return m_colorTextures[ValidColorIndex(GetColorIndex(isRightHand))];
}
