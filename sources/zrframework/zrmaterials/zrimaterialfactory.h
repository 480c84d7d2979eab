#pragma once

#include <glm/vec4.hpp>

#include <memory>
#include <string>

namespace ZR
{
class MaterialInstance;

struct MaterialChannel
{
    enum Kind : int32_t
    {
        Color = 0,
        Scalar = 1,
        TextureFile = 2
    };

    int32_t kind = Color;
    glm::vec4 color{0.0f};
    float value = 0.0f;
    std::string texture;
};

/// A surface as a model file describes it: the parameters of a COLLADA common-profile effect.
struct MaterialDescription
{
    int32_t shading = 0;
    MaterialChannel emission, ambient, diffuse, specular, shininess;
    MaterialChannel reflective, reflectivity, transparent, transparency, indexOfRefraction;
    bool instanced = false;
};

class IMaterialFactory
{
public:
    /// Null if no material suits the description.
    virtual std::shared_ptr<MaterialInstance> CreateMaterial(const MaterialDescription& description,
                                                             const std::string& name) = 0;
    virtual ~IMaterialFactory() = default;
};
} // namespace ZR
