#include "projects/features/projectfeatureregistry.h"

#include "zrframework/zrlog.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace
{
// The features of every project, in the order that they are made, updated, drawn and loaded, and the reverse of the
// order in which they are destroyed. The order of the updates is the order in which their geometry is drawn.
constexpr std::array k_features = {
    "skeletons",
    "DVID slices",
    "meshes",
    "regions",
    "point traces",
    "counting points",
    "proofreading session",
    "mesh review points",
    "measurements",
    "decorations",
    "onion series",
    "labels",
    "ray caster",
    "drawings",
    "protein structures",
    "cut-plane colours",
    "head slab",
};

auto& GetFactories()
{
    static std::array<ProjectFeatureRegistry::Factory, k_features.size()> factories{};
    return factories;
}
} // namespace

void ProjectFeatureRegistry::Add(const char* name, Factory factory, int& slot)
{
    const auto row = std::ranges::find(k_features, std::string_view(name));
    if (row == k_features.end())
    {
        Print(LogError, "The project feature %s has no row in the table of features, so projects do not have it", name);
        return;
    }
    slot = int(row - k_features.begin());
    GetFactories()[size_t(slot)] = factory;
}

std::vector<ProjectFeatureRegistry::Feature> ProjectFeatureRegistry::CreateAll(const ProjectServices& services)
{
    std::vector<Feature> features;
    for (const Factory factory : GetFactories())
        features.push_back(factory ? factory(services) : nullptr);
    for (const Feature& feature : features)
    {
        if (feature)
            feature->Attach(services);
    }
    return features;
}

const char* ProjectFeatureRegistry::GetName(size_t slot) { return slot < k_features.size() ? k_features[slot] : ""; }
