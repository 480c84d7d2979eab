/*
 * Keeps named sets of colour and opacity anchors as JSON, with one member per preset name. The
 * constructor loads the user's file into m_presets; Get reads that copy, and Save changes it and
 * writes all of it back. GetDefault reads the shipped file at each call and leaves m_presets
 * alone. ReadAnchors and ToJson mirror each other, so a key changed in one must change in the
 * other.
 */
#include "menustates/transferfunction/transferfunctionpresets.h"

#include "online/http/urlresponse.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <charconv>
#include <cmath>

using Anchors = TransferFunctionPresets::Anchors;

namespace
{
constexpr const char* k_defaultFile = "transferFunctionDefaultPresets.json";
constexpr const char* k_userFile = "transferFunctionPresets.json";
constexpr auto k_userLocation = ZR::Location::ProgramData;

Json::Value ReadPresets(const char* name, ZR::Location::Type location)
{
    const ZR::FileHandle file = ZR::FileSystem::OpenFile(name, ZR::IFile::FILE_READ, location);
    std::string text;
    Json::Value presets;
    // The root must be an object, since looking up a member by name in an array or a number makes
    // JsonCpp throw. Every failure ends in an empty object, which Save can still add to.
    if (file.Valid() && file.ReadAll(text) && WebUtils::ParseJson(text, presets) && presets.isObject())
        return presets;
    return Json::objectValue;
}

/// A number may be written as a text. Throws if it is neither.
float ReadNumber(const Json::Value& value)
{
    // A missing value is null, which becomes an empty text and so fails below. The finite check is
    // needed because from_chars accepts "inf" and "nan".
    const std::string text = value.asString();
    float number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc() || !std::isfinite(number))
        throw std::invalid_argument("\"" + text + "\" is not a number");
    return number;
}

std::optional<Anchors> ReadAnchors(const Json::Value& presets, const std::string& name)
{
    // Looking up an absent name in a const value gives null, and looping over null does nothing,
    // hence empty anchors. One unreadable number, such as a missing third colour component, throws
    // and drops the whole preset.
    try
    {
        Anchors anchors;
        for (const Json::Value& anchor : presets[name]["colors"])
        {
            const Json::Value& rgb = anchor["color"];
            anchors.colors.emplace_back(ReadNumber(anchor["step"]),
                                        glm::vec3(ReadNumber(rgb[0]), ReadNumber(rgb[1]), ReadNumber(rgb[2])));
        }
        for (const Json::Value& anchor : presets[name]["opacity"])
            anchors.opacities.emplace_back(ReadNumber(anchor["step"]), ReadNumber(anchor["value"]));
        return anchors;
    }
    catch (const std::exception& error)
    {
        QZWARNING("The transfer function preset %s is damaged: %s", name.c_str(), error.what());
        return std::nullopt;
    }
}

Json::Value ToJson(const Anchors& anchors)
{
    Json::Value preset;
    // Set explicitly, so that a preset without colours is written with an empty array and not with
    // null.
    Json::Value& colors = preset["colors"] = Json::arrayValue;
    for (const auto& [position, color] : anchors.colors)
    {
        Json::Value& anchor = colors.append(Json::objectValue);
        anchor["step"] = position;
        // The first append turns the null member into an array. The order is the one in which
        // ReadAnchors takes indices 0, 1 and 2.
        for (const float component : {color.r, color.g, color.b})
            anchor["color"].append(component);
    }

    Json::Value& opacities = preset["opacity"] = Json::arrayValue;
    for (const auto& [position, opacity] : anchors.opacities)
    {
        Json::Value& anchor = opacities.append(Json::objectValue);
        anchor["step"] = position;
        anchor["value"] = opacity;
    }
    return preset;
}
} // namespace

TransferFunctionPresets::TransferFunctionPresets()
{
    // Copies only when the user has no file yet, as a later copy would overwrite saved presets. It
    // has to come before the read below.
    if (!ZR::FileSystem::IsFile(k_userFile, k_userLocation))
        ZR::FileSystem::Copy(k_defaultFile, ZR::Location::Resources, k_userFile, k_userLocation);
    m_presets = ReadPresets(k_userFile, k_userLocation);
}

std::optional<Anchors> TransferFunctionPresets::Get(const std::string& name) const
{
    return ReadAnchors(m_presets, name);
}

std::optional<Anchors> TransferFunctionPresets::GetDefault(const std::string& name)
{
    return ReadAnchors(ReadPresets(k_defaultFile, ZR::Location::Resources), name);
}

bool TransferFunctionPresets::Save(const std::string& name, const Anchors& anchors)
{
    // Replaces any preset of the same name entirely. Memory changes before the file does, so Get
    // returns the new anchors even when writing fails.
    m_presets[name] = ToJson(anchors);
    return ZR::ReplaceFile(ZR::FileSystem::GetAbsolutePath(k_userFile, k_userLocation),
                           Json::writeString(Json::StreamWriterBuilder(), m_presets));
}
