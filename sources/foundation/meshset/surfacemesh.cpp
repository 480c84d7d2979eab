/*
 * Keeps one mesh in its several forms: vertex and index arrays in main memory, buffers on the
 * graphics card, a collision mesh for ray and box queries, and a material texture. Geometry enters
 * through SetGeometry and reaches the card with Upload, after which the arrays may be freed while
 * the counts remain. Painting happens on the card in ApplyEdit, so ReadBackFromGpu must fetch the
 * marks before RemovePaintedVertices can act on them, and another Upload is needed to show the
 * result. Methods that draw, upload, edit or read back need a current OpenGL context.
 */
#include "foundation/meshset/surfacemesh.h"

#include "foundation/meshset/marchingcubes/meshassembly.h"
#include "foundation/meshset/records/meshstore.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <cstring>
#include <limits>

using namespace VertexLayout;

namespace
{
// As EditMesh.cs declares them.
constexpr int k_counterBinding = 2;
constexpr int k_vertexBinding = 3;
// GetEditGridSide counts on this many vertices per work group. If the shader's groups were
// smaller, the last vertices would miss the edit.
constexpr int k_editGroupSize = 64;

struct TextureFormat
{
    GLenum internal, channels, component;
};

// No value means that the type cannot be shown, and the caller then turns to the placeholder.
// Colours of 8 bits are decoded from sRGB when sampled; those of 16 bits reach the shader as
// stored, as core OpenGL has no sRGB format of that depth.
std::optional<TextureFormat> FindTextureFormat(Raster::DataType type)
{
    switch (type)
    {
    case Raster::RGB8:
        return {{GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE}};
    case Raster::RGB16:
        return {{GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT}};
    case Raster::RGBA8:
        return {{GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}};
    case Raster::RGBA16:
        return {{GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}};
    default:
        return std::nullopt;
    }
}

/// What stands in for a material that cannot be shown. The archive holds only flat textures, and meshes sample layers.
Raster LoadPlaceholderMaterial()
{
    const ZR::TexturePtr noise = ZR::TextureManager::GetInstance()->GetTexture("noise.pvr");
    // Each side is at least 1, so a texture of zero width still gives a raster that can be
    // uploaded; the read below is then skipped.
    Raster layer = Raster::ConstructEmpty(Raster::RGBA8, glm::max(glm::ivec3(noise->m_width, noise->m_height, 1), 1));
    if (noise->m_width > 0)
        glGetTextureImage(noise->GetName(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(layer.GetDataSize()),
                          layer.GetData());
    return layer;
}

/// Cards take smaller layered textures than flat ones.
Raster FitToCard(const Raster& layers)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &limit);
    // Each axis is clamped by itself. With a limit of 2048, 4096 x 1024 x 3 becomes 2048 x 1024 x
    // 3, and the layers are kept.
    const glm::ivec3 size = glm::min(layers.GetSize(), limit);
    return size == layers.GetSize() ? layers : layers.Resize(size);
}

/// A cube of work groups stays within the limits on each axis, however large the mesh.
GLuint GetEditGridSide(int vertexCount)
{
    GLuint side = 1;
    // The product is taken in 64 bits, since near the largest int count it would pass the 32-bit
    // signed range. For 100,000 vertices, a side of 11 covers 85,184 and 12 covers 110,592, so the
    // result is 12.
    while (int64_t(side) * side * side * k_editGroupSize < vertexCount)
        ++side;
    return side;
}
} // namespace

SurfaceMesh::SurfaceMesh(std::string name) : m_name(std::move(name)), m_isModified(true) {}

SurfaceMesh::SurfaceMesh(MeshGeometry geometry, std::string name) : m_name(std::move(name))
{
    SetGeometry(std::move(geometry));
    BuildCollisionMesh();
}

SurfaceMesh::~SurfaceMesh() = default;

// The counts and stride are copied out because they are still needed once the arrays have been
// given away or freed. New geometry should come in this way, or the copies go stale.
void SurfaceMesh::SetGeometry(MeshGeometry geometry)
{
    m_geometry = std::move(geometry);
    m_vertexCount = m_geometry.GetVertexCount();
    m_indexCount = m_geometry.GetIndexCount();
    m_stride = m_geometry.stride;
}

void SurfaceMesh::SetFromPolygonisation(const MarchingCubesMesh& surface, const std::atomic<bool>& cancel)
{
    MeshGeometry geometry;
    geometry.vertices.resize(surface.vertices.size() * VertexLayout::k_plainStride);
    // A plain byte copy, which requires a polygonised vertex to be exactly k_plainStride floats in
    // the layout used here.
    std::memcpy(geometry.vertices.data(), surface.vertices.data(), geometry.vertices.size() * sizeof(float));
    geometry.SetIndices(std::vector<uint32_t>(surface.indices.begin(), surface.indices.end()));
    geometry.box = {surface.bbMin, surface.bbMax};
    SetGeometry(std::move(geometry));
    // Cancelling skips only the collision mesh, the slow part that remains; the geometry has been
    // set by then.
    if (!cancel)
        BuildCollisionMesh();
}

// Moves the arrays out and leaves empty ones. The counts stay, so HasWholeCpuData is false
// afterwards for a mesh that has vertices.
MeshGeometry SurfaceMesh::TakeCpuData()
{
    return {std::exchange(m_geometry.vertices, {}), m_geometry.stride, std::exchange(m_geometry.indices16, {}),
            std::exchange(m_geometry.indices32, {}), m_geometry.box};
}

// Compares the array with the remembered count: 100 vertices at a stride of 6 need 600 floats. An
// empty mesh counts as whole.
bool SurfaceMesh::HasWholeCpuData() const { return m_geometry.vertices.size() == size_t(m_vertexCount) * m_stride; }

bool SurfaceMesh::SaveToProject(MeshStore store, const glm::vec3& color, const glm::mat4& transform)
{
    try
    {
        if (!HasWholeCpuData())
            throw std::runtime_error("its geometry is not in main memory");
        // Transforms the arrays in place, so afterwards the geometry in memory has the same
        // coordinates as the stored one.
        m_geometry.Transform(transform);
        if (!store.StoreGeometry(m_name, m_geometry, color))
            throw std::runtime_error("the project cannot be written to");
        // Reached only after a successful write. Any exception, including one from packing, ends
        // as a logged error and false, with the flag as it was.
        m_isModified = false;
        return true;
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not save the mesh %s: %s", m_name.c_str(), error.what());
        return false;
    }
}

void SurfaceMesh::Upload(bool freeCpuData, bool)
{
    if (m_vertexCount == 0 || m_indexCount == 0)
    {
        // An emptied mesh must give up its buffers, or the old surface would still be drawn.
        m_buffers.Release();
    }
    else if (HasWholeCpuData())
    {
        // If the arrays are gone, neither branch runs and the buffers keep what they hold, so a
        // repeated call does no harm.
        const bool areShort = m_geometry.indices32.empty();
        // The cast gives both branches a common type; pointers to 16-bit and 32-bit integers have
        // none.
        const void* indices = areShort ? static_cast<void*>(m_geometry.indices16.data()) : m_geometry.indices32.data();
        m_buffers.Create();
        m_buffers.Upload(m_geometry.vertices.data(), m_vertexCount, m_stride * sizeof(float), indices, m_indexCount,
                         areShort ? sizeof(uint16_t) : sizeof(uint32_t));
    }
    if (freeCpuData)
        FreeCpuData();
}

void SurfaceMesh::Draw(const ZR::Program* program)
{
    if (m_buffers.GetIndexCount() <= 0)
        return;

    constexpr int k_word = sizeof(float);
    const int stride = m_buffers.GetStrideBytes();
    m_buffers.Bind();
    const ZR::ScopedAttribute position(program->a_pos.location, 3, GL_FLOAT, stride, 0);
    // Four signed bytes share one word, so the normal and the tag arrive as a single attribute.
    const ZR::ScopedAttribute normalAndTag(program->a_normal.location, 4, GL_BYTE, stride, k_normalWord * k_word);
    // An offset of -1 stands for a field that these vertices do not have.
    const ZR::ScopedAttribute color(program->a_color.location, 3, GL_UNSIGNED_BYTE, stride,
                                    HasColors() ? k_colorWord * k_word : -1);
    // Texture coordinates are the last two words of a vertex, whether or not a colour precedes
    // them. With a stride of 24 bytes they start at byte 16.
    const ZR::ScopedAttribute uv(program->a_uv.location, 2, GL_FLOAT, stride, HasTexture() ? stride - 2 * k_word : -1);

    program->SetUniform("u_mtlCount", float(m_layerCount));
    if (HasTexture())
        glBindTextureUnit(k_materialUnit, m_texture->GetName());
    m_buffers.Draw();
    if (HasTexture())
        glBindTextureUnit(k_materialUnit, 0);
    ZR::MeshBuffers::Unbind();
}

void SurfaceMesh::CreateMaterialTexture(const Raster& layers)
{
    // The old material goes first, so an invalid raster leaves the mesh with none rather than with
    // the previous one.
    m_texture.reset();
    m_layerCount = 0;
    if (!layers.Valid())
        return Print(LogInfo, "texture image not found, rendering without material");

    Print(LogInfo, "creating texture image for %s", m_name.c_str());
    // The placeholder is RGBA8, a type the format table knows, which is why the next line can use
    // the result without a test.
    const Raster image = FitToCard(FindTextureFormat(layers.GetDataType()) ? layers : LoadPlaceholderMaterial());
    const TextureFormat format = *FindTextureFormat(image.GetDataType());
    const glm::ivec3 size = image.GetSize();

    m_layerCount = size.z;
    m_texture = ZR::Texture::Create();
    m_texture->Bind3D(0);
    // OpenGL then expects each row to start at a multiple of four bytes. An RGB8 row of 5 pixels
    // spans 16 bytes, not 15, so the raster's rows must be padded in the same way.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage3D(GL_TEXTURE_3D, 0, format.internal, size.x, size.y, size.z, 0, format.channels, format.component,
                 image.GetData());
    ZR::SetTextureSampling(GL_TEXTURE_3D, GL_LINEAR, GL_REPEAT);
    m_texture->Unbind3D();
    Print(LogInfo, "texture created");
}

// Both meshes then share one texture object. Giving either a new material later replaces only its
// own pointer, so the other keeps the shared texture.
void SurfaceMesh::CopyMaterialFrom(const std::shared_ptr<SurfaceMesh>& other)
{
    m_texture = other->m_texture;
    m_layerCount = other->m_layerCount;
}

void SurfaceMesh::ApplyEdit(const ZR::Program* program, const glm::vec4& stroke, uint32_t counterBuffer, bool reset)
{
    m_isEditPending = false;
    // A reset with nothing painted would change nothing, so the dispatch and the wait for its
    // result are spared.
    if ((reset && m_paintedVertexCount == 0) || m_buffers.GetVertexCount() <= 0 || !program->IsLinked())
        return;

    glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, k_counterBinding, counterBuffer);
    // The call above also binds the buffer to the general target, so this fills counterBuffer. It
    // starts from the present total, which lets the shader carry the count on from stroke to
    // stroke.
    glBufferData(GL_ATOMIC_COUNTER_BUFFER, sizeof m_paintedVertexCount, &m_paintedVertexCount, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k_vertexBinding, m_buffers.GetVertexBufferName());

    program->Use();
    // The grid usually has more invocations than there are vertices: 110,592 for 100,000. This
    // tells the shader where the vertices end.
    program->SetUniform("u_vertexCount", uint32_t(m_buffers.GetVertexCount()));
    program->SetUniform("u_stride", uint32_t(m_buffers.GetStrideBytes() / sizeof(float)));
    program->SetUniform("u_hide", uint32_t(stroke.w > 0 && !reset));
    program->SetUniform("u_stroke", stroke);
    program->SetUniform("u_reset", uint32_t(reset));
    const GLuint side = GetEditGridSide(m_buffers.GetVertexCount());
    glDispatchCompute(side, side, side);

    // The marks are next drawn, painted over or read back.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                    GL_BUFFER_UPDATE_BARRIER_BIT);
    // Waits for the card to finish, so the painted count is up to date when the method returns.
    glGetBufferSubData(GL_ATOMIC_COUNTER_BUFFER, 0, sizeof m_paintedVertexCount, &m_paintedVertexCount);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k_vertexBinding, 0);
    glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, k_counterBinding, 0);
}

void SurfaceMesh::ReadBackFromGpu(bool plainVertices)
{
    if (m_buffers.GetVertexCount() <= 0)
        return;

    MeshGeometry copy;
    // The buffers hold no box, so it is carried over from the geometry that is about to be
    // replaced.
    copy.box = m_geometry.box;
    copy.stride = m_stride;
    copy.vertices.resize(size_t(m_buffers.GetVertexCount()) * m_stride);
    m_buffers.ReadVertices(copy.vertices.data(), m_buffers.GetVertexCount(), m_stride);

    const auto readIndices = [&](auto& indices) {
        indices.resize(m_buffers.GetIndexCount());
        m_buffers.ReadIndices(indices.data(), m_buffers.GetIndexCount());
    };
    HasShortIndices() ? readIndices(copy.indices16) : readIndices(copy.indices32);
    SetGeometry(std::move(copy));

    if (!plainVertices)
        return;
    std::vector<float>& vertices = m_geometry.vertices;
    // Packs the vertices together in place by dropping the words after the first k_plainStride.
    // Going forwards is essential: a target never lies beyond its source, so no vertex is
    // overwritten before it has moved. The two may overlap near the start, hence memmove.
    for (size_t i = 0; i < size_t(m_vertexCount); ++i)
        std::memmove(&vertices[i * k_plainStride], &vertices[i * m_stride], k_plainStride * sizeof(float));
    vertices.resize(size_t(m_vertexCount) * k_plainStride);
    m_geometry.stride = k_plainStride;
}

void SurfaceMesh::RemovePaintedVertices()
{
    if (!HasWholeCpuData())
        return;

    const int maskedCount = m_geometry.RemovePaintedVertices();
    // The marks found in main memory must equal the count kept by the card. They differ if the
    // vertices were not read back after the last stroke.
    QZASSERT(maskedCount == m_paintedVertexCount, "Raw buffer size is wrong. %d, %d", maskedCount,
             m_paintedVertexCount);
    m_paintedVertexCount = 0;
    m_vertexCount = m_geometry.GetVertexCount();
    m_indexCount = m_geometry.GetIndexCount();
}

void SurfaceMesh::BuildCollisionMesh() { m_collisionMesh = MakeCollisionMesh(m_geometry); }

// Uses nothing but its argument, so the result can be prepared ahead and handed to ReplaceGeometry
// together with the geometry.
std::unique_ptr<ZR::CollisionMesh> SurfaceMesh::MakeCollisionMesh(const MeshGeometry& geometry)
{
    std::vector<float> positions(3 * size_t(geometry.GetVertexCount()));
    // The position is the first three floats of a vertex. At a stride of 6, vertex 2 is read from
    // floats 12 to 14 and written to 6 to 8.
    for (size_t i = 0; i < positions.size() / 3; ++i)
        std::memcpy(&positions[3 * i], &geometry.vertices[i * geometry.stride], sizeof(glm::vec3));

    auto collisionMesh = std::make_unique<ZR::CollisionMesh>();
    collisionMesh->Build(std::move(positions), geometry.GetIndices());
    return collisionMesh;
}

// The collision mesh must have been built from this same geometry, as nothing here compares them.
// The card keeps the old surface until the next Upload.
void SurfaceMesh::ReplaceGeometry(MeshGeometry geometry, std::unique_ptr<ZR::CollisionMesh> collisionMesh)
{
    SetGeometry(std::move(geometry));
    m_paintedVertexCount = 0;
    m_collisionMesh = std::move(collisionMesh);
}

// Without a collision mesh the result is the largest float, which compares as farther than any
// real hit.
float SurfaceMesh::Raycast(const glm::vec3& origin, const glm::vec3& direction) const
{
    float distance = std::numeric_limits<float>::max();
    if (m_collisionMesh)
        m_collisionMesh->Raycast(origin, direction, distance);
    return distance;
}

bool SurfaceMesh::IsOutsideBox(const glm::vec3& corner, const glm::vec3& oppositeCorner) const
{
    // A mesh without a collision mesh counts as outside any box.
    return !m_collisionMesh || m_collisionMesh->IsBoxEmpty(corner, oppositeCorner);
}

void SurfaceMesh::UpdateViewMetrics(const glm::vec3& viewer, const glm::mat4& toWorld)
{
    // The box of a mesh that has been erased whole is inside out, and too large to square.
    const MeshBox box = m_vertexCount > 0 ? GetVertexBounds() : MeshBox{glm::vec3(0), glm::vec3(0)};
    const glm::vec3 half = box.GetHalfExtent();
    const glm::vec3 offset = viewer - box.GetCentre();
    // Zero on each axis where the viewer is within the box. Both distances are squared: for a half
    // extent of 1 and a viewer 4 away along x, the centre gives 16 and the box 3 * 3 = 9. The
    // viewer must be in the mesh's own coordinates, since toWorld is applied only further down.
    const glm::vec3 gap = glm::max(glm::abs(offset) - half, 0.0f);
    m_distanceToCentre = glm::dot(offset, offset);
    m_distanceToBox = glm::dot(gap, gap);

    const glm::vec3 centre = toWorld * glm::vec4(box.GetCentre(), 1);
    // Adding the absolute axis contributions gives the smallest upright box around the turned one.
    // A cube of half extent 1 turned by 45 degrees about z reaches 0.71 + 0.71 = 1.41 along x.
    const glm::vec3 reach =
        glm::abs(toWorld[0] * half.x) + glm::abs(toWorld[1] * half.y) + glm::abs(toWorld[2] * half.z);
    m_worldBounds = {centre - reach, centre + reach};
}
