// The two stored forms of a project's look: JSON for cards and peers, and keys of the project's database.

#include "foundation/voxels/renderschemes/renderschemes.h"

#include "foundation/voxels/renderschemes/datarange.h"
#include "foundation/voxels/renderschemes/palettetexture.h"
#include "online/http/urlresponse.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/project.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrparameterreader.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

using Render = RenderSchemes::Render;

namespace
{
// Shares the key prefix of a render with its parameter values; LoadRender tells it from them by
// this name alone.
constexpr const char* k_enabledOptionsKey = "enabledOptions";
// A stored palette number that stands for the transfer function instead of a colour map.
// LoadShaderSettings uses -1 for "no number", so the two must differ.
constexpr int k_legacyTransferPalette = -2;
// A text at least this long is taken for an id even if no such colour map is loaded; a shorter one
// that is not a known id is tried as a number.
constexpr size_t k_shortestPaletteID = 32;

/// These follow the region of interest and the cut planes, which are stored elsewhere.
bool IsTransient(const std::string& option) { return option == "ROI" || option == "CUT_PLANE"; }

// Views a parameter's value as its floats, so that one piece of code serves float and vectors
// alike: a vec3 gives 12 / 4 = 3 components. The span points into the parameter, and is read-only
// if the parameter is const.
template <class Parameter>
auto Components(Parameter& parameter)
{
    using Float = std::conditional_t<std::is_const_v<Parameter>, const float, float>;
    return std::span(reinterpret_cast<Float*>(&parameter.value), sizeof(parameter.value) / sizeof(float));
}

/// Each parameter's stored value under its name. Of two with one name the later takes the key, so a float that a
/// vector would displace moves to its name and a blank.
std::map<std::string, std::string> ValueTexts(const Render& render, const char* numberFormat)
{
    std::map<std::string, std::string> texts;
    std::set<std::string> heldByFloat;
    Render::ForEachParameter(render, [&](const auto& parameter) {
        std::string text;
        for (float component : Components(parameter))
            text += (text.empty() ? "" : " ") + ZR::Format(numberFormat, component);

        // With a float Gain of 0.5 followed by a vec2 Gain of (1, 2), the float's text moves to
        // "Gain " and "Gain" becomes "1 2". ApplyValueText undoes this. The set records whether
        // the key's present text is a float's, since a displaced vector is not moved.
        if (Components(parameter).size() == 1)
            heldByFloat.insert(parameter.name);
        else if (heldByFloat.erase(parameter.name))
            texts[parameter.name + " "] = texts[parameter.name];
        texts[parameter.name] = text;
    });
    return texts;
}

template <class Number>
std::optional<Number> ParseNumber(const std::string& text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars reads "inf" and "nan" as valid floats, hence the test for finite numbers. It also
    // ignores the locale, so the decimal separator is a point on every machine.
    return error == std::errc() && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

/// Gives the value to the parameters of that name that have as many components as the text has numbers.
void ApplyValueText(Render& render, const std::string& key, const std::string& text)
{
    // All tokens are parsed before any parameter is touched, so a text with one bad number changes
    // nothing rather than half a vector.
    std::vector<float> numbers;
    for (const std::string& token : ZR::ParameterReader(text).Split())
    {
        const std::optional<float> number = ParseNumber<float>(token);
        if (!number)
        {
            QZWARNING("Render setting \"%s\" ignored: \"%s\" is not a number.", key.c_str(), token.c_str());
            return;
        }
        numbers.push_back(*number);
    }

    Render::ForEachParameter(render, [&](auto& parameter) {
        // The name with a blank is the one ValueTexts gives a float displaced by a vector. The
        // component count settles the rest: "1 2" under "Gain" reaches the vec2 and passes over a
        // float of that name.
        const bool named = key == parameter.name || (numbers.size() == 1 && key == parameter.name + " ");
        if (named && Components(parameter).size() == numbers.size())
            std::ranges::copy(numbers, Components(parameter).begin());
    });
}

/// Takes the options one by one, passing over any that those before it rule out.
void ApplyOptionsText(Render& render, const std::string& text)
{
    // Starts by switching off the options this render lists, so that those in the text are not
    // judged against leftovers. Enabled names outside render.options stay.
    std::set<std::string> enabled = render.GetEnabledOptions();
    for (const Render::Option& option : render.options)
        enabled.erase(option.name);
    render.SelectVariant(enabled);

    for (const std::string& option : ZR::ParameterReader(text).Split())
    {
        // Read again for each option, because SelectVariant decides what is really enabled; a set
        // carried over from the last pass could hold options it turned down.
        enabled = render.GetEnabledOptions();
        if (!IsTransient(option) && enabled.insert(option).second)
            render.SelectVariant(enabled);
    }
}

/// Empty for an array or an object, of which JsonCpp would throw.
std::string TextOf(const Json::Value& value)
{
    return value.isConvertibleTo(Json::stringValue) ? value.asString() : std::string();
}

const Json::Value& Member(const Json::Value& value, const std::string& name)
{
    // JsonCpp does not allow lookup by name in a string, number or array. Returning null for those
    // lets calls be nested on documents of any shape. The reference is valid no longer than the
    // value passed in.
    return value.isObject() ? value[name] : Json::Value::nullSingleton();
}

// An unknown name gives 0, the first render. So does an empty list, which is why callers cannot
// take the result for a valid index.
int IndexOfRender(const std::vector<Render>& renders, const std::string& name)
{
    const auto found = std::ranges::find(renders, name, &Render::name);
    return found == renders.end() ? 0 : int(found - renders.begin());
}

/// The keys of one preset in the current experiment.
class PresetKeys
{
public:
    // Preset 0 adds no suffix, while preset 2 turns "renders" into "renders2". The accessor is
    // held by reference and must outlive this object.
    PresetKeys(const ProjectIO::DBAccessor& database, int preset)
        : m_database(database), m_suffix(preset > 0 ? std::to_string(preset) : "")
    {
    }

    std::string operator()(const std::string& name) const { return m_database.ScopedKey(name + m_suffix); }
    std::string Of(const Render& render) const { return (*this)("renders") + "::" + render.name + "::"; }

private:
    const ProjectIO::DBAccessor& m_database;
    std::string m_suffix;
};

// Turns a decoding failure into a warning and the fallback, so one damaged record does not stop
// the rest of the settings from loading.
template <class T>
T DecodeOr(const std::string& key, std::string_view bytes, const T& fallback)
{
    try
    {
        return ProjectIO::DecodeRecord<T>(bytes);
    }
    catch (const std::exception& error)
    {
        QZWARNING("Render setting \"%s\" ignored: %s", key.c_str(), error.what());
        return fallback;
    }
}

/// The fallback also stands in for a damaged value.
template <class T>
T ReadOr(const ProjectIO::DBAccessor& database, const std::string& key, const T& fallback = {})
{
    std::string bytes;
    return database.GetRaw(key, bytes) ? DecodeOr(key, bytes, fallback) : fallback;
}

void LoadRender(Render& render, const ProjectIO::DBAccessor& database, const std::string& prefix)
{
    for (ProjectIO::DBIterator entry(database, prefix); entry.Valid(); entry.Next())
    {
        const std::string key = entry.GetKey();
        // What follows the last colon is the parameter's name, since PresetKeys::Of ends its
        // prefix with "::". For a render Fire, "renders::Fire::Gain" gives "Gain".
        const std::string name = key.substr(key.rfind(':') + 1);
        const std::string text = DecodeOr<std::string>(key, entry.GetValue(), {});
        if (name == k_enabledOptionsKey)
            ApplyOptionsText(render, text);
        else
            ApplyValueText(render, name, text);
    }
}

// Tells whether all four windows still span the full range: 0 to 1 passes, 0.1 to 1 does not. The
// render is taken by value because SelectVariant changes it, and the caller's must keep its
// options.
bool HasFullWindows(Render render)
{
    constexpr float k_tolerance = 1e-4f;
    render.SelectVariant({"COLORRGB"});
    const Render::Display display = render.GetDisplay();
    return glm::all(glm::greaterThan(display.windowHigh - display.windowLow, glm::vec4(1 - k_tolerance)));
}
} // namespace

Json::Value Render::Serialize() const
{
    // Stays null for a render without parameters, which Deserialize passes over.
    Json::Value value;
    // "%g" keeps six significant digits, where the "%.5f" of ToMap keeps five decimals: 0.00001234
    // becomes "1.234e-05" here and "0.00001" there. ParseNumber reads both forms.
    for (const auto& [key, text] : ValueTexts(*this, "%g"))
        value[key] = text;
    return value;
}

std::string Render::SerializeToText() const
{
    Json::StreamWriterBuilder writer;
    // With no indentation JsonCpp writes the whole document on one line.
    writer["indentation"] = "";
    return Json::writeString(writer, Serialize());
}

void Render::Deserialize(Json::Value value)
{
    if (!value.isObject())
        return;
    for (const std::string& key : value.getMemberNames())
        ApplyValueText(*this, key, TextOf(value[key]));
}

std::map<std::string, std::string> Render::ToMap() const { return ValueTexts(*this, "%.5f"); }

Json::Value RenderSchemes::Serialize() const
{
    Json::Value value;
    value["ActiveRenderer"] = renders.empty() ? std::string() : renders[currentRenderID].name;
    value["Palette"] = currentPaletteID;
    Json::Value& list = value["Renders"];
    for (const Render& render : renders)
    {
        Json::Value& entry = list[render.name];
        entry["Sliders"] = render.Serialize();
        // Set to an array first, so that a render with no enabled options is written as [] and not
        // as null.
        Json::Value& enabled = entry["EnabledOptions"] = Json::arrayValue;
        for (const std::string& option : render.GetEnabledOptions())
            enabled.append(option);
    }
    return value;
}

void RenderSchemes::Deserialize(Json::Value value)
{
    // The document may also arrive as a string that holds JSON. If that does not parse, nothing
    // has been changed yet.
    if (value.isString())
    {
        Json::Value parsed;
        if (!WebUtils::ParseJson(value.asString(), parsed))
        {
            QZWARNING("Render settings ignored: they are not JSON.");
            return;
        }
        value = std::move(parsed);
    }

    DeserializePalette(Member(value, "Palette"));
    for (Render& render : renders)
    {
        const Json::Value& entry = Member(Member(value, "Renders"), render.name);
        // A render the document does not describe keeps its values and options.
        if (!entry.isObject())
            continue;
        render.Deserialize(entry["Sliders"]);
        // Unlike ApplyOptionsText, this hands over the whole set at once and includes the
        // transient options. If the list is missing, the empty set is selected.
        std::set<std::string> enabled;
        for (const Json::Value& option : entry["EnabledOptions"])
            enabled.insert(TextOf(option));
        render.SelectVariant(enabled);
    }

    // What the document says of the new render must not be overwritten from the one that happened to be current.
    const int index = IndexOfRender(renders, TextOf(Member(value, "ActiveRenderer")));
    // GetRender is tested first because index is 0 even when there are no renders.
    const bool isDescribed = GetRender(index) && Member(Member(value, "Renders"), renders[index].name).isObject();
    ActivateRender(index, isDescribed);
}

void RenderSchemes::DeserializePalette(const Json::Value& palette)
{
    if (palette.isNull())
        return;
    const std::string id = TextOf(palette);
    // The string "7" is too short for an id, so unless a colour map has that id it is parsed and
    // restored as number 7. A JSON number 7 takes the same path, as it is not a string. A long
    // unknown id is still accepted.
    const bool isID = id.empty() || id == k_transferFunctionPaletteID || id.size() >= k_shortestPaletteID;
    if (palette.isString() && (isID || palettes.contains(id)))
        RestorePalette(id);
    else if (const std::optional<int> number = ParseNumber<int>(id))
        RestorePalette(*number);
    else
        QZWARNING("Render setting \"Palette\" ignored: it is neither an id nor a number.");
}

void RenderSchemes::RestorePalette(const std::string& id)
{
    // The id is kept even when no such palette is found, so saving writes it back unchanged. The
    // raster then stays as it was.
    currentPaletteID = id;
    if (const auto palette = GetCurrentPalette())
        raster = ReadPaletteTexture(*palette);
}

void RenderSchemes::RestorePalette(int number)
{
    const auto found = oldPalettes.find(number);
    // A number without a colour map selects the empty id.
    RestorePalette(found == oldPalettes.end() ? std::string() : found->second);
}

void RenderSchemes::SaveShaderSettings(ProjectIO::Project& project, int preset) const
{
    if (renders.empty())
        return;
    ProjectIO::DBAccessor database = project.GetDBAccessor();
    const PresetKeys key(database, preset);

    // Everything is gathered in one batch and handed over in a single call, with one message if
    // that fails.
    ProjectIO::DBBatch batch;
    batch.PutRecord(key("activeRenderer"), renders[currentRenderID].name);
    batch.PutRecord(key("paletteHash"), currentPaletteID);
    batch.PutRecord(key("transferFunctionColors"), transferFunction.GetColors());
    batch.PutRecord(key("transferFunctionOpacity"), transferFunction.GetOpacities());
    for (const Render& render : renders)
    {
        std::string enabled;
        // The blank after each name is the separator that ApplyOptionsText splits on.
        for (const std::string& option : render.GetEnabledOptions())
            enabled += IsTransient(option) ? "" : option + " ";
        batch.PutRecord(key.Of(render) + k_enabledOptionsKey, enabled);
        for (const auto& [name, text] : render.ToMap())
            batch.PutRecord(key.Of(render) + name, text);
    }
    ProjectIO::WriteOrReport(database, batch, "The render settings could not be saved.");
}

void RenderSchemes::LoadShaderSettings(ProjectIO::Project& project, int preset)
{
    const ProjectIO::DBAccessor database = project.GetDBAccessor();
    const PresetKeys key(database, preset);

    // Older projects know a palette only by its number.
    const int number = ReadOr(database, key("palette"), -1);
    // The id takes precedence over the number. If neither is stored, the current palette stays,
    // which is why OpenShaderSettings clears it beforehand.
    if (const std::string id = ReadOr<std::string>(database, key("paletteHash")); !id.empty())
        RestorePalette(id);
    else if (number >= 0)
        RestorePalette(number);
    else if (number == k_legacyTransferPalette)
        RestorePalette(k_transferFunctionPaletteID);

    // Assigning a new object replaces the lock as well, so loading works where SetAnchors would do
    // nothing, and leaves the function unlocked. Missing keys give no anchors.
    transferFunction = {ReadOr<TransferFunction::ColorAnchors>(database, key("transferFunctionColors")),
                        ReadOr<TransferFunction::OpacityAnchors>(database, key("transferFunctionOpacity"))};
    for (Render& render : renders)
        LoadRender(render, database, key.Of(render));
    // True because the render has just been read from its own keys and must not take over the
    // values of the previous one.
    ActivateRender(IndexOfRender(renders, ReadOr<std::string>(database, key("activeRenderer"))), true);
}

void RenderSchemes::OpenShaderSettings(ProjectIO::Project& project)
{
    // Nothing of a project that was open before may show through.
    renders = GetRenderList();
    SetCurrentPalette(std::string());
    LoadShaderSettings(project);

    const ProjectIO::DBAccessor database = project.GetDBAccessor();
    // SaveShaderSettings writes this key even when the id is empty, so its presence, not its
    // value, shows that settings were saved.
    const bool wasSaved = database.HasKey(PresetKeys(database, 0)("paletteHash"));
    // The tests run from cheap to costly: the block is read synchronously, and only when the rest
    // hold. The window test spares projects that lack the key but have windows of their own.
    if (!wasSaved && !renders.empty() && HasFullWindows(renders[currentRenderID]) && project.GetFrameCount() > 0)
        FitWindowsTo(project.GetBlockSynchronous(0, 0, {}, true));
}

void RenderSchemes::FitWindowsTo(const Raster& sample)
{
    if (!sample.Valid())
        return;
    const DataRange range = EstimateDataRange(sample);

    // A sparse specimen hides little of itself, and its thin strands show only when they are dense.
    constexpr float k_solidFullness = 0.05f;
    constexpr float k_highestOpacity = 6;
    // A fullness of 0.01 gives 0.05 / 0.01 = 5; 0.002 would give 25 and is held at 6; 0.2 would
    // give 0.25 and is raised to 1. Zero is kept out of the division.
    const float opacity = range.fullness > 0 ? std::clamp(k_solidFullness / range.fullness, 1.0f, k_highestOpacity) : 1;

    for (Render& render : renders)
    {
        render.SetWindows(range.low, range.high, sample.GetChannelCount());
        // An opacity other than 1 has already been chosen and is left alone.
        if (auto* parameter = render.FindFloat("Opacity"); parameter && parameter->GetValue() == 1)
            parameter->SetValue(opacity);
    }
}
