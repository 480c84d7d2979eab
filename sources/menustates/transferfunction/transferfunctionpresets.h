#pragma once

#include "foundation/voxels/renderschemes/transferfunction.h"

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

/// Named sets of anchors: the user's, in a file that starts as a copy of the shipped ones, and the shipped ones.
class TransferFunctionPresets
{
public:
    struct Anchors
    {
        TransferFunction::ColorAnchors colors;
        TransferFunction::OpacityAnchors opacities;
    };

    /// Reads the user's file. One that does not parse holds no presets.
    TransferFunctionPresets();

    /// Sorted.
    std::vector<std::string> GetNames() const { return m_presets.getMemberNames(); }

    /// No anchors for a name that is not there; nothing for a preset that is damaged.
    std::optional<Anchors> Get(const std::string& name) const;
    static std::optional<Anchors> GetDefault(const std::string& name);

    /// False if the file could not be replaced; the preset then lasts as long as this object.
    bool Save(const std::string& name, const Anchors& anchors);

private:
    Json::Value m_presets;
};
