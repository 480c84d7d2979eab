#pragma once

#include <string>
#include <utility>
#include <vector>

/// The arithmetic of the tracing tool, apart from the hands and the menus that use it.
namespace SWCRules
{
/// The entries of "swcTypes", as `SWCTypes::Parse` reads them.
using NodeTypes = std::vector<std::pair<int, std::string>>;

/// The type that a tool starts with: the first entry's, or 0 when there is none.
int FirstNodeType(const NodeTypes& types);
/// The entry at `index`, or null past the end.
const std::pair<int, std::string>* NodeTypeAt(const NodeTypes& types, int index);
/// The index of the last entry of type `id`, or 0.
int IndexOfNodeType(const NodeTypes& types, int id);

/// The Sholl radius for a distance from the origin: the nearest multiple of the interval, which is at least 1.
int SnapShollRadius(float distance, int interval);
} // namespace SWCRules
