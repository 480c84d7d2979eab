/*
 * While enabled, each update places two parallel planes across the line of sight and gives them to
 * the project as its slab, in its local space. The width is read from the settings on every
 * update, so a change shows at once.
 */
#include "foundation/headslabmanager/headslabmanager.h"

#include "configsettings/configmanager.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr float k_distanceFromEyes = 0.4f;

const bool k_registered = ProjectFeatureRegistry::Register<HeadSlabManager>("head slab");
} // namespace

void HeadSlabManager::Update(ZR::VRWorldTransform* world, BaseProject* project)
{
    if (!m_enabled)
        return;

    const float width = ConfigManager::GetFloatVariable(m_rightHand ? "slabWidthR" : "slabWidthL");
    // The third column of the matrix is its z axis, and the view looks along negative z.
    const auto [nearPlane, farPlane] =
        ComputePlanes(world->GetTrackedPosition(), -world->GetMatrix()[2], width, *project->GetTransformation());
    project->SetSlab(nearPlane, farPlane, true);
}

std::pair<glm::vec4, glm::vec4> HeadSlabManager::ComputePlanes(const glm::vec3& eye, const glm::vec3& direction,
                                                               float width, const ITransformation& placement)
{
    const glm::vec3 nearPoint = eye + k_distanceFromEyes * direction;
    const glm::vec3 farPoint = nearPoint + width * direction;

    // A normal scales inversely to a point.
    const glm::vec3 normal =
        glm::normalize(placement.GetCorrection() * (glm::mat3(placement.GetInverseTransform()) * direction));
    // A point p is inside where dot(normal, p) + w is positive for both planes. With no
    // transformation, the eye at 0 looking along -z and width 0.2, the planes are (0, 0, -1, -0.4)
    // and (0, 0, 1, 0.6); z = -0.5 gives 0.1 for each.
    return {glm::vec4(normal, -glm::dot(normal, placement.WorldToLocal(nearPoint))),
            glm::vec4(-normal, glm::dot(normal, placement.WorldToLocal(farPoint)))};
}
