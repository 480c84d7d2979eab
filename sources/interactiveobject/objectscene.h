#pragma once

#include "interactiveobject/interactiveobject.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

/// The interactive objects of the room, in named groups. An object leaves by itself once its owner lets go of it.
/// Thread-safe; a `HitTest` must not call back into the scene.
class ObjectScene
{
public:
    void AddObject(InteractiveObjectPtr object, const std::string& key = "Default");
    void AddObjects(std::vector<InteractiveObjectPtr> objects, const std::string& key = "Default");
    /// The group's last object takes its place. False if it was not in the group.
    bool RemoveObject(InteractiveObjectPtr object, const std::string& key = "Default");
    void ClearObjects(const std::string& key);

    /// Of the enabled objects that are hit, each replaces the choice so far if it is nearer or has a higher priority.
    InteractiveObjectPtr GetClosestObject(const glm::vec3& point, float tolerance) const;

    /// Drops the objects that only the scene still holds.
    void PurgeUnreferencedObjects();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<InteractiveObjectPtr>> m_groups;
};
