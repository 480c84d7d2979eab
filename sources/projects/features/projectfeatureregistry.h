#pragma once

#include "projects/features/projectfeature.h"

#include <memory>
#include <vector>

/// Makes a project's features. Which features a project has, and in which order they are made, updated, drawn and
/// loaded, is the table in projectfeatureregistry.cpp: one row a feature, by the name it registers under. Filled while
/// the library loads, read-only afterwards.
///
/// A feature enters from its own source file, made either without arguments or by a factory of its own:
///
///     const bool k_registered = ProjectFeatureRegistry::Register<CutPlaneManager>("cut-plane colours");
///
/// The name is the one that the project's log uses for it ("Could not load the project's cut-plane colours").
class ProjectFeatureRegistry
{
public:
    using Feature = std::unique_ptr<ProjectFeature>;
    using Factory = Feature (*)(const ProjectServices&);

    template <class T>
    static bool Register(const char* name)
    {
        return Register<T>(name, [](const ProjectServices&) -> Feature { return std::make_unique<T>(); });
    }

    template <class T>
    static bool Register(const char* name, Factory factory)
    {
        Add(name, factory, SlotOf<T>());
        return true;
    }

    /// Where a project's list holds the feature of class T, or -1 if no row names it.
    template <class T>
    static int& SlotOf()
    {
        static int slot = -1;
        return slot;
    }

    /// One of each registered feature, by slot, each attached to the project of `services`.
    static std::vector<Feature> CreateAll(const ProjectServices& services);
    /// The name of the feature at a slot, for the log.
    static const char* GetName(size_t slot);

private:
    static void Add(const char* name, Factory factory, int& slot);
};
