/*
 * Keeps shared pointers to objects in vectors by group name and searches all groups for the one a
 * point hits. Every public method locks the same mutex, which is not recursive, so whatever runs
 * under it must stay out of the scene.
 */
#include "interactiveobject/objectscene.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace
{
void SwapRemove(std::vector<InteractiveObjectPtr>& objects, size_t index)
{
    // Constant time, at the price of the group's order; the index must be valid.
    std::swap(objects[index], objects.back());
    objects.pop_back();
}
} // namespace

void ObjectScene::AddObject(InteractiveObjectPtr object, const std::string& key)
{
    AddObjects({std::move(object)}, key);
}

void ObjectScene::AddObjects(std::vector<InteractiveObjectPtr> objects, const std::string& key)
{
    // The search and the purge dereference entries unchecked, so nulls must not get in.
    std::erase(objects, nullptr);
    const std::lock_guard lock(m_mutex);
    std::ranges::move(objects, std::back_inserter(m_groups[key]));
}

bool ObjectScene::RemoveObject(InteractiveObjectPtr object, const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    std::vector<InteractiveObjectPtr>& objects = m_groups[key];
    const auto found = std::ranges::find(objects, object);
    if (found == objects.end())
        return false;
    SwapRemove(objects, found - objects.begin());
    return true;
}

void ObjectScene::ClearObjects(const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    m_groups.erase(key);
}

InteractiveObjectPtr ObjectScene::GetClosestObject(const glm::vec3& point, float tolerance) const
{
    InteractiveObjectPtr best;
    float bestDistance = 1e6f;
    int bestPriority = 0;

    const std::lock_guard lock(m_mutex);
    for (const auto& [key, objects] : m_groups)
    {
        for (const InteractiveObjectPtr& object : objects)
        {
            if (!object->IsEnabled() || !object->HitTest(point, tolerance))
                continue;
            const float distance = glm::distance(point, object->GetPosition());
            // The outcome can depend on the order of visits: after a hit at 0.5 with priority 1,
            // one at 0.4 with priority 0 still takes over.
            if (distance < bestDistance || object->GetPriority() > bestPriority)
            {
                best = object;
                bestDistance = distance;
                bestPriority = object->GetPriority();
            }
        }
    }
    return best;
}

void ObjectScene::PurgeUnreferencedObjects()
{
    const std::lock_guard lock(m_mutex);
    for (auto& [key, objects] : m_groups)
    {
        for (size_t i = 0; i < objects.size();)
        {
            // A count of 1 is this entry's own reference; an object registered twice therefore
            // stays. After a removal the index stands still, because the former last object now
            // sits there unchecked. The removed object is destroyed under the lock.
            if (objects[i].use_count() == 1)
                SwapRemove(objects, i);
            else
                ++i;
        }
    }
}
