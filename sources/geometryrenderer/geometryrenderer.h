#pragma once

#include "geometryrenderer/avataremotion.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ZR
{
class Camera;
class Texture;
} // namespace ZR

/// Is shown each line that a drawing helper is about to commit, so that the line can be shared with other users.
class ILineRecorder
{
public:
    virtual ~ILineRecorder() = default;
    virtual void RecordLines() = 0;
};

/// Immediate-mode geometry: append vertices, commit them as one kind of primitive, draw, reset.
///
/// A commit takes the vertices added since the previous commit of any kind. Positions are in the model space of the
/// draw. Sizes are in view units, so a model's scale does not change them. Frame thread only; only CreatePrograms and
/// the two Draw calls need OpenGL.
class GeometryRenderer
{
public:
    struct Vertex
    {
        glm::vec3 position;
        float size; ///< A radius; the width of a line; the size of one pixel of a billboard.
        glm::u8vec4 color;
    };

    /// The cube from -1 to 1, transformed.
    struct Box
    {
        glm::mat4 matrix;
        glm::u8vec4 color;
    };

    struct TexturedPrimitive
    {
        bool flag; ///< Planes: lit. Alpha planes: drawn in front of everything.
        glm::ivec4 rectangle;
        std::shared_ptr<ZR::Texture> texture;
        uint32_t vertex;
    };

    /// All that has been added since the last reset. Lines and cylinders are pairs of indices.
    struct Lists
    {
        std::vector<Vertex> vertices;
        std::vector<Box> boxes;
        std::vector<uint32_t> points, lines, cylinders, spheres, swcCylinders, boxIndices;
        std::vector<TexturedPrimitive> billboards, planes, alphaPlanes;
    };
    /// A count for each of the lists, in the order in which `Lists` declares them.
    using ListSizes = std::array<size_t, 11>;

    using Emotion = Avatar::Emotion;
    using enum Avatar::Emotion;

    static constexpr int k_maxCutPlanes = 10;

    explicit GeometryRenderer(int cutPlaneSlots = 0);
    ~GeometryRenderer();

    void CreatePrograms();

    /// Colours are sRGB, 0 to 255.
    void AddVertex(const glm::vec3& position, float size, const glm::ivec4& color);
    void AddVertexIntColor(const glm::vec3& position, float size, const glm::ivec3& color);
    void AddBox(const glm::mat4& matrix, const glm::ivec3& color);
    void AddBox(const glm::mat4& matrix, const glm::ivec4& color);

    /// The picture of the billboards and planes committed next. A billboard shows the first row at the bottom, as
    /// labels have it; it is `size` pixels large, and its vertex lies `anchor` pixels from its lower left corner. With
    /// only one of the two it is centred, and twice that pair large. A plane always shows the whole texture.
    void SetTexture(std::shared_ptr<ZR::Texture> texture, const glm::ivec2& size = {0, 0},
                    const glm::ivec2& anchor = {0, 0});

    void CommitPoints();
    void CommitSpheres();
    /// One connected line, or chain, through the vertices.
    void CommitLines();
    void CommitCylinders();
    void CommitSWCCylinders();
    /// A line with a point at each vertex.
    void CommitPointLine();
    /// A chain of tracing cylinders with a sphere at each vertex.
    void CommitTube();
    void CommitBillboards();
    /// Each three vertices span a parallelogram: they are the texture's corners (0, 0), (1, 0) and (0, 1). Unlit planes
    /// show the texture, lit ones the colour of their vertices.
    void CommitTriangles();
    void CommitLitTriangles();
    void CommitAlphaTriangles(bool ignoreDepth);
    void CommitBoxes();

    /// The twelve edges of a box, dashed if `dash` is positive. In these three helpers `recorder` may be null.
    void DrawBox(ILineRecorder* recorder, const glm::vec3& p, const glm::vec3& q, const glm::mat4& transform,
                 float dash, float width, const glm::ivec4& color);
    /// Dashes and gaps of the length `dash`; solid if that is not positive.
    void DrawLine(ILineRecorder* recorder, const glm::vec3& from, const glm::vec3& to, float dash, float width,
                  const glm::ivec4& color);
    /// Three lines along the axes.
    void DrawCross(ILineRecorder* recorder, const glm::vec3& centre, float halfLength, float width,
                   const glm::ivec4& color);

    /// A box of a head that looks along its -z, in half the user's colour. The mouth opens from 0 to 1, and an unknown
    /// emotion is neutral. With a face, this needs OpenGL.
    void DrawAvatar(const glm::ivec3& color, const glm::mat4& head, float mouthOpenness, bool showFace, int emotion);
    /// The party hat alone, upright, for a head that is a model.
    void DrawAvatarAntenna(const glm::ivec3& color, const glm::mat4& head);

    /// Spheres and tracing cylinders are kept where dot(plane, (position, 1)) >= 0, in model space. Planes beyond the
    /// renderer's slots are dropped.
    void SetCutPlanes(const std::vector<glm::vec4>& planes, int count);
    void ClearCutPlanes();
    void SetSWCAlpha(float alpha);
    /// Makes Reset(true) keep every primitive committed so far, with its vertices.
    void MarkPersistent();
    /// What each list holds beyond the persistent geometry.
    ListSizes GetAdditions() const;
    /// Makes room for this much more in each list, so that adding it later allocates nothing. Any memory this takes is
    /// written here.
    void Reserve(const ListSizes& additions);

    /// Leaves depth test (GL_LEQUAL), culling, blending and sRGB writes enabled.
    void Draw(const ZR::Camera& camera, const glm::mat4& model);
    void DrawIdentity(const ZR::Camera& camera);
    /// Empties every list, or with `keepPersistent` keeps what `MarkPersistent` marked; that must have been committed
    /// before anything else.
    void Reset(bool keepPersistent);

    std::span<const Vertex> GetUncommittedVertices() const;
    const Lists& GetLists() const { return m_lists; }

private:
    class Painter;

    void Commit(std::vector<uint32_t>* singles, std::vector<uint32_t>* pairs);
    void CommitTextured(std::vector<TexturedPrimitive>& list, size_t groupSize, bool flag);
    void DrawPolyline(ILineRecorder* recorder, std::initializer_list<glm::vec3> points, float width,
                      const glm::ivec4& color);

    Lists m_lists;
    std::vector<glm::vec4> m_cutPlanes;
    std::shared_ptr<ZR::Texture> m_texture;
    glm::ivec4 m_rectangle{0};
    size_t m_firstUncommittedVertex = 0;
    ListSizes m_persistent{}; ///< How much of each list `Reset(true)` keeps.
    std::unique_ptr<Painter> m_painter;
    float m_swcAlpha = 1.0f;
    size_t m_planeCount = 0;
};
