/*
 * Maps a preset number to database keys and reads or writes its colours and playback rate there.
 * The key scheme is part of the stored format, so changing it would cut off existing projects.
 * MigrateColors has to run before GetColorIds can find colours kept under the older key.
 */
#include "projects/voxelproject/presetstore.h"

#include "projects/voxelproject/voxelproject.h"

#include <algorithm>

namespace
{
constexpr const char* k_colors = "colorSwitch::";
constexpr const char* k_legacyColors = "colorMatrix";
constexpr const char* k_rate = "playbackHz";
constexpr int k_menuPresetCount = 4;
constexpr int k_legacyPresetCount = 3;
} // namespace

PresetStore::PresetStore(const ProjectIO::DBAccessor& database, int preset)
    : m_database(database), m_preset(std::max(preset, 0))
{
}

/// Stored projects hold a setting of preset n under its name less the first n characters.
std::string PresetStore::NameOf(const char* setting) const
{
    // For "playbackHz", preset 0 uses the full name, preset 3 "ybackHz" and preset 4
    // "playbackHz4".
    return m_preset < k_menuPresetCount ? std::string(setting).substr(m_preset) : setting + std::to_string(m_preset);
}

void PresetStore::MigrateColors(const ProjectIO::DBAccessor& database, int channelCount)
{
    for (int preset = 0; preset < k_legacyPresetCount; ++preset)
    {
        PresetStore store(database, preset);
        const std::string legacyKey = database.ScopedKey(store.NameOf(k_legacyColors));
        if (!database.HasKey(legacyKey))
            continue;

        ProjectIO::DBBatch move;
        // Removal and new record go into one batch. An empty list only loses its old key, and a
        // second run finds nothing to move.
        move.DeleteKey(legacyKey);
        if (std::vector<int> ids = database.GetIntList(legacyKey); !ids.empty())
        {
            if (channelCount == 1)
                ids.front() = VoxelProject::White;
            move.PutRecord(database.ScopedKey(store.NameOf(k_colors)), ids);
        }
        store.m_database.Write(move);
    }
}

bool PresetStore::Exists() const
{
    // Here the number is appended for every preset above 0, unlike in NameOf: preset 2 looks for
    // "activeRenderer2".
    return m_database.HasKey(m_database.ScopedKey("activeRenderer" + (m_preset > 0 ? std::to_string(m_preset) : "")));
}

std::vector<int> PresetStore::GetColorIds() const
{
    return m_database.GetIntList(m_database.ScopedKey(NameOf(k_colors)));
}

int PresetStore::GetRateIndex(int fallback) const { return m_database.GetInt(NameOf(k_rate), fallback); }

void PresetStore::Save(const glm::ivec4& colorIds, int rateIndex)
{
    m_database.PutIntList(m_database.ScopedKey(NameOf(k_colors)), {colorIds.x, colorIds.y, colorIds.z, colorIds.w});
    m_database.PutInt(NameOf(k_rate), rateIndex);
}
