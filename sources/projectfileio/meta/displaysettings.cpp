// The renderer's stored settings, as far as they can be read and written without a renderer.

#include "projectfileio/projectmeta.h"

#include "projectfileio/database/database.h"
#include "projectfileio/meta/entrykeys.h"
#include "projectfileio/projectkeys.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

using namespace ProjectIO;

namespace
{
// The Apply methods write to this render's settings, and GetThresholds falls back on it when no
// active renderer is stored.
constexpr const char* k_defaultRender = "MultipurposeShader";
constexpr size_t k_maxChannels = 4;

/// Thresholds and windows are stored as logarithms, and these two stand for the ends of the data's range.
constexpr float k_logLowest = -4.0f;
constexpr float k_logHighest = 0.0f;

constexpr float k_absorptionOpacity = 0.693147f;

// Reads items separated by white space and stops at the first one that does not parse, so "1 x 3"
// gives just {1} as floats. Empty text gives an empty vector.
template <class T>
std::vector<T> Split(const std::string& text)
{
    std::istringstream stream(text);
    // Stored numbers have a point as their decimal sign, whatever the program's global locale
    // says.
    stream.imbue(std::locale::classic());
    return {std::istream_iterator<T>(stream), std::istream_iterator<T>()};
}

float ValueOr(const std::vector<float>& values, size_t index, float fallback)
{
    return index < values.size() ? values[index] : fallback;
}

/// One value for each channel, taken from every `stride`th of `values`.
std::vector<float> PerChannel(const std::vector<float>& values, size_t first, size_t stride, float fallback)
{
    // The result has k_maxChannels values even where fewer are stored. With `first` 1 and `stride`
    // 2 it reads the indices 1, 3, 5 and 7, and each index past the end gives the fallback.
    std::vector<float> channels;
    for (size_t channel = 0; channel < k_maxChannels; ++channel)
        channels.push_back(ValueOr(values, first + channel * stride, fallback));
    return channels;
}

// The key has no preset number, so it belongs to the settings that GetThresholds reads for a
// preset below 1.
std::string SettingKey(const std::string& experiment, const char* name)
{
    return EntryKey(experiment, std::string("renders::") + k_defaultRender + "::" + name);
}

// Stores the values as text that Split can read back: {-4, 0} becomes "-4.00000 0.00000". Nothing
// reaches the database until the caller writes the batch.
void PutParameter(DBBatch& batch, const std::string& experiment, const char* name, const std::vector<float>& values)
{
    std::string text;
    for (const float value : values)
        text += ZR::Format(text.empty() ? "%.5f" : " %.5f", value);
    batch.PutRecord(SettingKey(experiment, name), text);
}

/// Switches the default render to one optical model, and leaves its other options alone.
void PutOpticalModel(const DBAccessor& db, DBBatch& batch, const char* model)
{
    const std::string key = SettingKey(Database::k_defaultExperiment, "enabledOptions");
    const std::vector<std::string> stored = Split<std::string>(db.GetString(key));
    std::set<std::string> options(stored.begin(), stored.end());
    // The optical models exclude each other, so they all go before the wanted one is added.
    for (const char* other : {"EMISSION", "IMPROVED_EMISSION_MODEL", "MAXPROJECTION"})
        options.erase(other);
    options.insert(model);

    std::string text;
    for (const std::string& option : options)
        text += option + " ";
    batch.PutRecord(key, text);
}

int ToInt(double value)
{
    // The clamp comes before the cast, because converting a double that does not fit an int is
    // undefined. The top of the UINT32 range, 4294967295, thus becomes 2147483647, and negative
    // values become 0.
    return static_cast<int>(std::clamp<double>(std::round(value), 0, std::numeric_limits<int>::max()));
}

// Maps the stored logarithms to a fraction of the data's range: -4 gives 0, 0 gives 1, and -2
// gives about 0.119. Values below -4 come out negative, which ToInt turns into 0.
double FromLogarithm(float value)
{
    const double lowest = std::exp(double{k_logLowest});
    return (std::exp(double{value}) - lowest) / (1.0 - lowest);
}
} // namespace

void ProjectMeta::ApplyWindowDefaults(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return;

    // A low and a high bound for each channel.
    const std::vector<float> bounds = Split<float>(m_db.GetString(Keys::k_sourceWindow));
    // Bounds alternate between low and high: "-3 -1 -2 -0.5" gives the lows -3 -2 -4 -4 and the
    // highs -1 -0.5 0 0.
    const std::vector<float> lows = PerChannel(bounds, 0, 2, k_logLowest);
    const std::vector<float> fullRange = {k_logLowest, k_logHighest};

    DBBatch batch;
    PutParameter(batch, experiment, "RGBA Window Low", lows);
    PutParameter(batch, experiment, "RGBA Window High", PerChannel(bounds, 1, 2, k_logHighest));
    PutParameter(batch, experiment, "RGBA Threshold Low", lows);
    // The overall threshold is left wide open, so that the low bounds of the channels decide when
    // GetThresholds combines the two.
    PutParameter(batch, experiment, "Threshold", fullRange);
    // A volume of one channel is drawn without the per-channel settings.
    PutParameter(batch, experiment, "Window", bounds.size() == 2 ? bounds : fullRange);
    m_db.Write(batch);
}

void ProjectMeta::ApplyContrastDefaults(const std::string& experiment)
{
    if (!EnterExperiment(experiment))
        return;

    // The overall contrast and that of the channels share a name; the number of values tells them apart.
    const std::vector<float> contrasts = Split<float>(m_db.GetString(Keys::k_sourceContrast));
    DBBatch batch;
    // A single value is stored as it is. Any other number is brought to four, with 1 for channels
    // that have none, so an empty record gives four ones.
    PutParameter(batch, experiment, "Contrast", contrasts.size() == 1 ? contrasts : PerChannel(contrasts, 0, 1, 1.0f));
    m_db.Write(batch);
}

// Model and opacity go into one batch, so that neither is stored without the other. This changes
// the default experiment, whichever one is current.
void ProjectMeta::ApplyAbsorptionModel()
{
    DBBatch batch;
    PutOpticalModel(m_db, batch, "EMISSION");
    PutParameter(batch, Database::k_defaultExperiment, "Opacity", {k_absorptionOpacity});
    m_db.Write(batch);
}

void ProjectMeta::ApplyMIPModel()
{
    DBBatch batch;
    PutOpticalModel(m_db, batch, "MAXPROJECTION");
    m_db.Write(batch);
}

// Gives each channel a low and a high threshold in units of the data, as x and y. The list is
// empty if the experiment cannot be entered.
std::vector<glm::ivec2> ProjectMeta::GetThresholds(const std::string& experiment, int preset, DataType dataType,
                                                   Channels channels)
{
    std::vector<glm::ivec2> thresholds;
    if (!EnterExperiment(experiment))
        return thresholds;

    // Preset 2 reads "activeRenderer2" and "renders2::", while anything below 1 reads the entries
    // without a number.
    const std::string suffix = preset < 1 ? "" : std::to_string(preset);
    const std::string render = m_db.GetString(EntryKey(experiment, "activeRenderer" + suffix), k_defaultRender);
    const auto read = [&](const char* name) {
        return Split<float>(m_db.GetString(EntryKey(experiment, "renders" + suffix + "::" + render + "::" + name)));
    };
    const std::vector<float> overall = read("Threshold");
    const std::vector<float> lows = channels > SingleChannel ? read("RGBA Threshold Low") : std::vector<float>();
    const std::vector<float> highs = channels > SingleChannel ? read("RGBA Threshold High") : std::vector<float>();

    // The formula gives 255 for a data type whose enum value is 0 and 65535 for 1.
    const double fallback = std::exp2(8.0 * (static_cast<double>(dataType) + 1.0)) - 1.0;
    const double range = dataType == UINT32 ? std::numeric_limits<uint32_t>::max() : fallback;
    for (size_t channel = 0; channel < std::min<size_t>(channels, k_maxChannels); ++channel)
    {
        // The narrower bound wins on each side: an overall "-3 -1" with a channel's low of -2 and
        // no high gives -2 to -1.
        const float high = std::min(ValueOr(overall, 1, k_logHighest), ValueOr(highs, channel, k_logHighest));
        const float low = std::max(ValueOr(overall, 0, k_logLowest), ValueOr(lows, channel, k_logLowest));
        // With nothing stored, the logarithms are bypassed. Otherwise a low bound above the high
        // one is pulled down to it, so that no pair is reversed.
        if (overall.empty() && lows.empty() && highs.empty())
            thresholds.emplace_back(0, ToInt(fallback));
        else
            thresholds.emplace_back(ToInt(FromLogarithm(std::min(low, high)) * range),
                                    ToInt(FromLogarithm(high) * range));
    }
    return thresholds;
}

// Copies between the current experiments of the two projects. Entries with the same key are
// overwritten, and others already here stay.
void ProjectMeta::CopyShaderSettingsFrom(const ProjectMeta& source)
{
    // As prefixes these take the numbered presets along, and "paletteHash" with "palette".
    DBBatch batch;
    for (const char* prefix : {"activeRenderer", "palette", "transferFunction", "renders"})
        CopyEntries(source.m_db, source.m_db.ScopedKey(prefix), m_db.ScopedKey(prefix), batch);
    m_db.Write(batch);
}
