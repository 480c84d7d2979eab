#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <functional>

/// Of the loaded project and the attached one, by these indices.
enum GrabProject : size_t
{
    LoadedProject,
    AttachedProject,
    k_grabProjectCount
};

using GrabTargets = std::bitset<k_grabProjectCount>;

/// What a grab finds when it begins.
struct GrabSituation
{
    struct Project
    {
        bool isOpen = false;
        /// The grab moves the project's surfaces, and not the project.
        bool isSurfacesOnly = false;
        bool hasSelectedMesh = false;
        bool isTipInBox = false;
    };

    std::array<Project, k_grabProjectCount> projects;
    /// The two projects move together.
    bool isLocked = false;
};

/// The projects whose placements, or surfaces, a grab takes. Of two whole projects it takes the one that the tip is in
/// unless they are locked together, and else both. Of two projects' surfaces a selected mesh comes first, the attached
/// project's before the loaded one's, then the surfaces that the tip touches (`isMeshAtTip`, asked only then), and
/// else both. When only one project moves its surfaces, the grab takes that one.
GrabTargets ChooseGrabTargets(const GrabSituation& situation, const std::function<bool(GrabProject)>& isMeshAtTip);
