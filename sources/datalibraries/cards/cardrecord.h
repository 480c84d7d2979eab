#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <boost/filesystem/path.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>

namespace Json
{
class Value;
}

/// A saved view: the projects that were open, how they were placed and rendered, where the user stood, and a picture.
/// Members ending in "_2" describe the attached project.
struct CardRecord
{
    /// The texts, poses, frame and shader settings of the main project; no pictures.
    Json::Value ToJson() const;
    /// Fields whose keys are missing keep their values, except `m_hasPose`.
    void FromJson(Json::Value value);
    /// These two also take the object as JSON text. The first tells whether it found a position or a rotation.
    bool PoseFromJson(Json::Value value);
    void ScenePoseFromJson(Json::Value value);

#ifndef SWIG
    bool operator==(const CardRecord&) const = default;
#endif

    glm::vec3 m_user_position{0};
    glm::quat m_user_rotation{1, 0, 0, 0};
    glm::vec3 m_scene_position{0};
    glm::quat m_scene_rotation{1, 0, 0, 0};
    glm::vec3 m_scene_scale{1};
    glm::vec3 m_position_2{0};
    glm::quat m_rotation_2{1, 0, 0, 0};
    glm::vec3 m_scale_2{1};
    std::string m_title;
    std::string m_description;
    /// Names in the volume library.
    std::string m_projectName;
    std::string m_projectName_2;
    /// JSON, from `RenderSchemes::Serialize`.
    std::string m_shaderSettings;
    std::string m_shaderSettings_2;
    std::string m_imageFilename;
    /// See `PictureToText`.
    std::string m_imageDataFull;
    std::string m_imageDataThumbnail;
    int m_currentFrame = -1;
    /// Without a pose, restoring the card only opens its projects.
    bool m_hasPose = false;
    bool m_has_2 = false;
};

/// The cards of one project, by name.
typedef std::map<std::string, CardRecord> ProjectCards;

#ifndef SWIG
/// Stands for "none" where an attached project is named, in cards and in sessions.
inline constexpr const char* k_noAttachedProject = "\n";

/// The binary form (docs/libraries.md), at the file's position. Both throw as `ZRSerialisation` does.
void WriteCardRecord(ZR::FileHandle file, const CardRecord& card);
void ReadCardRecord(ZR::FileHandle file, CardRecord& card);
/// The card that the file holds, a path being relative to the working folder; an empty card if it does not open.
CardRecord ReadCardFile(const boost::filesystem::path& path);

/// A card that does nothing but open the project.
std::shared_ptr<CardRecord> MakeCardForProject(std::string projectName);
#endif
