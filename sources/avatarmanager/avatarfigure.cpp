/*
 * Draws an avatar loaded from a glTF model with OpenGL. Construction uploads the buffer views and
 * textures under the same indices the file uses, so that indices in the model lead straight to the
 * GL objects. `Draw` walks the node tree from the scene's roots, multiplying transforms on the way
 * down, and draws meshes as it meets them. A blended mesh is held back in the `Pass` until the
 * walk is over. Up to four morph targets shape the face, weighted by the expression. Construction,
 * drawing and destruction need the GL context to be current.
 */
#include "avatarmanager/avatarfigure.h"

#include "avatarmanager/model/avatarmodel.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrstats/renderstats.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Avatar
{
namespace
{
constexpr int k_baseColorUnit = 10;
constexpr int k_normalUnit = 11;
/// A mesh of the avatar service's models that shows hands floating beside the head.
constexpr const char* k_hiddenMesh = "Wolf3D_Hands";

/// Half a turn about the vertical, and down so that the eyes rather than the feet are at the head's place.
const glm::mat4 k_modelToHead(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, -1, 0),
                              glm::vec4(0, -0.648f, 0, 1));

// `components` must be 1 to 4: 3 picks `formats[2]`, which is `GL_RGB`.
GLenum GetPixelFormat(int components)
{
    constexpr GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    return formats[components - 1];
}

// A glTF node has either a full matrix or separate parts. The parts multiply as translation,
// rotation, scale, so a point is scaled first and moved last; a missing part counts as identity.
glm::mat4 GetLocalMatrix(const tinygltf::Node& node)
{
    if (node.matrix.size() == 16)
        return glm::mat4(glm::make_mat4(node.matrix.data()));
    glm::mat4 local(1);
    if (node.translation.size() == 3)
        local = glm::translate(local, glm::vec3(glm::make_vec3(node.translation.data())));
    if (node.rotation.size() == 4)
    {
        const auto& q = node.rotation;
        // glTF stores a quaternion as x, y, z, w, while glm's constructor takes w first.
        local *= glm::mat4_cast(glm::quat(float(q[3]), float(q[0]), float(q[1]), float(q[2])));
    }
    if (node.scale.size() == 3)
        local = glm::scale(local, glm::vec3(glm::make_vec3(node.scale.data())));
    return local;
}

// Only the first primitive of a mesh is drawn, so the mesh must have at least one.
const tinygltf::Primitive& GetDrawnPrimitive(const tinygltf::Model& file, int mesh)
{
    return file.meshes[mesh].primitives.front();
}
} // namespace

// What one `Draw` carries through the recursion. It refers to the caller's arguments and must not
// outlive that call.
struct Figure::Pass
{
    const ZR::Program& program;
    const AttributeLocations& locations;
    const Expression& expression;
    /// The mesh that blends, kept for the end; a later one replaces an earlier one.
    int blendMesh = -1;
    glm::mat4 blendWorld{1};
};

Figure::Figure(std::shared_ptr<const Model> model) : m_model(std::move(model))
{
    UploadBuffers();
    UploadTextures();
}

Figure::~Figure()
{
    glDeleteBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
}

// Each buffer view becomes a GL buffer of its own with the same index. Vertex and index data are
// both uploaded through `GL_ARRAY_BUFFER`; the target used here does not limit what a buffer is
// bound to later.
void Figure::UploadBuffers()
{
    const tinygltf::Model& file = m_model->file;
    m_buffers.resize(file.bufferViews.size());
    glGenBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    for (size_t i = 0; i < m_buffers.size(); ++i)
    {
        const std::vector<uint8_t> bytes = GetViewBytes(*m_model, int(i));
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[i]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Figure::UploadTextures()
{
    const tinygltf::Model& file = m_model->file;
    m_textures.resize(file.textures.size());
    glGenTextures(GLsizei(m_textures.size()), m_textures.data());
    glActiveTexture(GL_TEXTURE0 + k_baseColorUnit);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The rows are packed without padding. A row of 5 RGB pixels has 15 bytes, but with an
    // alignment of 4 GL would step 16 and skew the picture. The old value is put back after the
    // loop.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < m_textures.size(); ++i)
    {
        const tinygltf::Image& image = file.images[file.textures[i].source];
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GetPixelFormat(image.component),
                     image.bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, image.image.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void Figure::Draw(const ZR::Program& program, const AttributeLocations& locations, const glm::mat4& transform,
                  const Expression& expression) const
{
    const tinygltf::Model& file = m_model->file;
    Pass pass{program, locations, expression};
    // The model is first turned and lowered, then placed at the head: its point (0, 0.648, 0)
    // lands on the head's origin.
    for (const int root : file.scenes[m_model->scene].nodes)
        DrawNode(root, transform * k_modelToHead, pass);

    // Drawn last, so that it blends over the meshes already on screen.
    if (pass.blendMesh >= 0)
    {
        const ZR::ScopedCapability blending(GL_BLEND, true);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawMesh(pass.blendMesh, pass.blendWorld, pass);
    }
}

// A node without a mesh still passes its transform on to its children. A mesh must have a
// material, whose alpha mode decides between drawing now and waiting; modes other than "BLEND" are
// drawn at once.
void Figure::DrawNode(int nodeIndex, const glm::mat4& parent, Pass& pass) const
{
    const tinygltf::Model& file = m_model->file;
    const tinygltf::Node& node = file.nodes[nodeIndex];
    const glm::mat4 world = parent * GetLocalMatrix(node);
    if (node.mesh >= 0)
    {
        const int material = GetDrawnPrimitive(file, node.mesh).material;
        if (file.materials[material].alphaMode == "BLEND")
        {
            pass.blendMesh = node.mesh;
            pass.blendWorld = world;
        }
        else
        {
            DrawMesh(node.mesh, world, pass);
        }
    }
    for (const int child : node.children)
        DrawNode(child, world, pass);
}

void Figure::BindAttribute(int accessorIndex, int location) const
{
    const tinygltf::Accessor& accessor = m_model->file.accessors[accessorIndex];
    const tinygltf::BufferView& view = m_model->file.bufferViews[accessor.bufferView];
    // The pointer call below records whichever buffer is bound, so this binding comes first. The
    // accessor's offset is enough without the view's, because each view starts its own buffer.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[accessor.bufferView]);
    glVertexAttribPointer(location, GetComponentCount(accessor.type), accessor.componentType,
                          accessor.normalized ? GL_TRUE : GL_FALSE, accessor.ByteStride(view),
                          reinterpret_cast<const void*>(accessor.byteOffset));
    glEnableVertexAttribArray(location);
}

void Figure::DrawMesh(int meshIndex, const glm::mat4& world, const Pass& pass) const
{
    const tinygltf::Model& file = m_model->file;
    if (file.meshes[meshIndex].name == k_hiddenMesh)
        return;
    const tinygltf::Primitive& primitive = GetDrawnPrimitive(file, meshIndex);
    const AttributeLocations& locations = pass.locations;

    std::vector<int> enabled;
    const std::pair<const char*, int> attributes[] = {
        {"POSITION", locations.position}, {"NORMAL", locations.normal}, {"TEXCOORD_0", locations.uv}};
    for (const auto& [name, location] : attributes)
    {
        const auto attribute = primitive.attributes.find(name);
        // A location of -1 means the shader does not have the attribute. Only arrays enabled here
        // are noted, for switching off at the end.
        if (attribute == primitive.attributes.end() || location == -1)
            continue;
        BindAttribute(attribute->second, location);
        enabled.push_back(location);
    }

    // A target that the model lacks weighs nothing.
    glm::vec4 weights(0);
    const bool hasTargets = !primitive.targets.empty();
    for (int i = 0; i < 4; ++i)
    {
        const int target = pass.expression.targets[i], location = locations.targets[i];
        if (location == -1)
            continue;
        // The cast turns a negative target into a huge number, so the one comparison turns away
        // negative and too large indices alike.
        if (hasTargets && size_t(target) < primitive.targets.size())
        {
            BindAttribute(primitive.targets[target].at("POSITION"), location);
            enabled.push_back(location);
            weights[i] =
                i == 0 ? std::abs(pass.expression.mouth * pass.expression.weights[0]) : pass.expression.weights[i];
        }
        else
        {
            // With no array enabled at this location, each vertex reads this constant zero instead
            // of a displacement.
            glVertexAttrib3f(location, 0, 0, 0);
        }
    }

    const tinygltf::Material& material = file.materials[primitive.material];
    const int baseColor = material.pbrMetallicRoughness.baseColorTexture.index;
    const int normalMap = material.normalTexture.index;
    pass.program.SetUniform("u_W", world);
    pass.program.SetUniform("u_texture", k_baseColorUnit);
    pass.program.SetUniform("u_normalTexture", k_normalUnit);
    pass.program.SetUniform("u_t", weights);
    pass.program.SetUniform("u_useNormalTexture", normalMap >= 0 ? 1 : 0);
    glActiveTexture(GL_TEXTURE0 + k_normalUnit);
    // Without a normal map the unit is emptied, so that a texture of the mesh before cannot stay
    // bound; the flag above tells the shader.
    glBindTexture(GL_TEXTURE_2D, normalMap >= 0 ? m_textures[normalMap] : 0);
    glActiveTexture(GL_TEXTURE0 + k_baseColorUnit);
    glBindTexture(GL_TEXTURE_2D, baseColor >= 0 ? m_textures[baseColor] : 0);

    const tinygltf::Accessor& indices = file.accessors[primitive.indices];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[indices.bufferView]);
    // The last argument is a byte offset into the bound index buffer, not a pointer to memory.
    glDrawElements(primitive.mode, GLsizei(indices.count), indices.componentType,
                   reinterpret_cast<const void*>(indices.byteOffset));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + k_normalUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // Enabled arrays are GL state that outlasts the call; left on, they would make later draws
    // read this mesh's buffers.
    for (const int location : enabled)
        glDisableVertexAttribArray(location);
    ZR::RenderStats::Get().AddDrawCall();
    // Counts the indices as a triangle list: 3,000 indices make 1,000 triangles.
    ZR::RenderStats::Get().AddTriangles(int(indices.count / 3));
}
} // namespace Avatar
