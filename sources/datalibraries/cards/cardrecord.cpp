/*
 * Turns a `CardRecord` into a binary stream and into JSON, and back. The binary side uses the same
 * functions for both directions, so the order of their calls is the format, and cards already
 * stored depend on it. The JSON side goes by names and is lenient: what is absent leaves the
 * card's field as it was. JSON carries neither the pictures nor the attached project.
 */
#include "datalibraries/cards/cardrecord.h"

#include "datalibraries/storage/libraryfiles.h"
#include "online/http/urlresponse.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrserialisation.h"

#include <json/json.h>

using ZRSerialisation::Serialiser;

namespace
{
constexpr const char* k_components[] = {"X", "Y", "Z", "W"};

void SerialisePose(Serialiser& s, glm::vec3& position, glm::quat& rotation)
{
    // The components are passed one by one to fix their order as x, y, z, w, whatever the layout
    // of `glm::quat`.
    s(position, rotation.x, rotation.y, rotation.z, rotation.w);
}

// Adding, removing or moving a field here shifts everything behind it and makes stored cards
// unreadable.
void SerialiseMain(Serialiser& s, CardRecord& card)
{
    SerialisePose(s, card.m_user_position, card.m_user_rotation);
    SerialisePose(s, card.m_scene_position, card.m_scene_rotation);
    s(card.m_scene_scale, card.m_title, card.m_description, card.m_projectName, card.m_shaderSettings);
    s(card.m_imageFilename, card.m_imageDataFull, card.m_imageDataThumbnail, card.m_currentFrame, card.m_hasPose);
}

void SerialiseAttached(Serialiser& s, CardRecord& card)
{
    SerialisePose(s, card.m_position_2, card.m_rotation_2);
    s(card.m_scale_2, card.m_shaderSettings_2, card.m_projectName_2);
}

template <glm::length_t N>
Json::Value ToObject(const glm::vec<N, float>& vector)
{
    Json::Value object;
    for (glm::length_t i = 0; i < N; ++i)
        object[k_components[i]] = vector[i];
    return object;
}

Json::Value ToObject(const glm::vec3& position, const glm::quat& rotation)
{
    Json::Value pose;
    pose["position"] = ToObject(position);
    pose["rotation"] = ToObject(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    return pose;
}

template <glm::length_t N>
bool ReadIfPresent(const Json::Value& object, glm::vec<N, float>& vector)
{
    // Null covers an absent member too, and leaves the vector untouched. In an object that is
    // there, a missing component reads as 0: {"X": 1} gives (1, 0, 0).
    if (object.isNull())
        return false;
    for (glm::length_t i = 0; i < N; ++i)
        vector[i] = object[k_components[i]].asFloat();
    return true;
}

bool ReadIfPresent(const Json::Value& object, glm::quat& rotation)
{
    glm::vec4 xyzw;
    if (!ReadIfPresent(object, xyzw))
        return false;
    // The constructor takes w first, the JSON object has it last: X 0, Y 0, Z 0, W 1 becomes
    // `quat(1, 0, 0, 0)`, no rotation.
    rotation = glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
    return true;
}

void ReadIfPresent(const Json::Value& value, std::string& text)
{
    // Any other type is ignored, and the text keeps its earlier value.
    if (value.isString())
        text = value.asString();
}

/// Text that does not parse stays a string.
Json::Value ParseIfText(Json::Value value)
{
    Json::Value parsed;
    return value.isString() && WebUtils::ParseJson(value.asString(), parsed) ? parsed : value;
}
} // namespace

void WriteCardRecord(ZR::FileHandle file, const CardRecord& card)
{
    Serialiser s(std::move(file), Serialiser::Writing);
    // The serialiser takes references it could write to, since it serves both directions; when
    // writing it only reads them.
    CardRecord& fields = const_cast<CardRecord&>(card);
    SerialiseMain(s, fields);
    // A card without a pose ends after the main fields. With a pose, the flag and the attached
    // fields are written even if `m_has_2` is false.
    if (!card.m_hasPose)
        return;
    s(fields.m_has_2);
    SerialiseAttached(s, fields);
}

void ReadCardRecord(ZR::FileHandle file, CardRecord& card)
{
    // The handle is copied, not moved as in `WriteCardRecord`, because it is asked below how much
    // is left.
    Serialiser s(file, Serialiser::Reading);
    // Taken before `SerialiseMain` overwrites it: the value the caller's card came with, not the
    // stored one, decides whether the second part is required.
    const bool expectsAttached = card.m_hasPose;
    SerialiseMain(s, card);
    // Older cards end here.
    if (expectsAttached || file.GetRemaining() > 0)
        s(card.m_has_2);
    // If the flag is false and the part was not required, the attached fields stay unread; they
    // are the last in the stream, so nothing behind them is misread.
    if (expectsAttached || card.m_has_2)
        SerialiseAttached(s, card);
}

CardRecord ReadCardFile(const boost::filesystem::path& path)
{
    CardRecord card;
    // A file that cannot be opened gives a default card; a damaged one throws from the reading.
    if (const auto file = ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, ZR::Location::WorkingDir); file.Valid())
        ReadCardRecord(file, card);
    return card;
}

Json::Value CardRecord::ToJson() const
{
    Json::Value object;
    object["title"] = m_title;
    object["description"] = m_description;
    object["name"] = m_projectName;
    object["frame"] = m_currentFrame;
    object["pose"] = ToObject(m_user_position, m_user_rotation);
    object["scenePose"] = ToObject(m_scene_position, m_scene_rotation);
    object["scenePose"]["scale"] = ToObject(m_scene_scale);
    // Settings that are JSON text are nested as JSON, so a reader need not parse them again; other
    // text goes out as a string.
    object["satelliteData"] = ParseIfText(m_shaderSettings);
    return object;
}

// Takes a copy because `[]` on a value that is not const adds a null member for each name it does
// not find.
void CardRecord::FromJson(Json::Value value)
{
    // Cleared first, so that a card filled before does not keep its flag when the JSON has no
    // pose.
    m_hasPose = false;
    if (!value.isObject())
        return;

    ReadIfPresent(value["title"], m_title);
    ReadIfPresent(value["description"], m_description);
    ReadIfPresent(value["name"], m_projectName);
    // Either name may hold the user's pose. If both do, the second is read over the first and
    // alone decides `m_hasPose`.
    for (const char* key : {"pose", "sceneSpec"})
    {
        if (!value[key].isNull())
            m_hasPose = PoseFromJson(value[key]);
    }
    ScenePoseFromJson(value["scenePose"]);

    // The card keeps settings as text: an object or array is written out, a string is taken as it
    // is.
    if (const Json::Value& settings = value["satelliteData"]; !settings.isNull())
        m_shaderSettings =
            settings.isObject() || settings.isArray() ? LibraryFiles::ToText(settings) : settings.asString();
    if (!value["frame"].isNull())
        m_currentFrame = value["frame"].asInt();
}

bool CardRecord::PoseFromJson(Json::Value value)
{
    const Json::Value pose = ParseIfText(std::move(value));
    if (!pose.isObject())
        return false;
    // Both are read before the test; joined directly by `||`, a position that was found would keep
    // the rotation from being read.
    const bool hasPosition = ReadIfPresent(pose["position"], m_user_position);
    const bool hasRotation = ReadIfPresent(pose["rotation"], m_user_rotation);
    return hasPosition || hasRotation;
}

void CardRecord::ScenePoseFromJson(Json::Value value)
{
    // The pose may come as an object or as text holding one. An absent one stays null and changes
    // nothing.
    const Json::Value pose = ParseIfText(std::move(value));
    if (!pose.isObject())
        return;
    ReadIfPresent(pose["position"], m_scene_position);
    ReadIfPresent(pose["rotation"], m_scene_rotation);
    ReadIfPresent(pose["scale"], m_scene_scale);
}

std::shared_ptr<CardRecord> MakeCardForProject(std::string projectName)
{
    auto card = std::make_shared<CardRecord>();
    card->m_projectName = std::move(projectName);
    return card;
}
