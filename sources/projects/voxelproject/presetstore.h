#pragma once

#include "projectfileio/dbaccessor.h"

#include <glm/vec4.hpp>

#include <string>
#include <vector>

/// What a numbered preset keeps in a project's database beside the shader settings: channel colours and playback rate.
class PresetStore
{
public:
    /// Presets below 1 are the unnumbered one.
    PresetStore(const ProjectIO::DBAccessor& database, int preset);

    /// Moves the colours of projects from earlier versions to their present keys.
    static void MigrateColors(const ProjectIO::DBAccessor& database, int channelCount);

    bool Exists() const;
    /// Empty if none are stored.
    std::vector<int> GetColorIds() const;
    int GetRateIndex(int fallback) const;
    void Save(const glm::ivec4& colorIds, int rateIndex);

private:
    std::string NameOf(const char* setting) const;

    ProjectIO::DBAccessor m_database;
    int m_preset;
};
