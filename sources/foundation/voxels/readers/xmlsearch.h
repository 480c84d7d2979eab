#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace Readers
{
/// The first element of that name at any depth, in document order; a null node if there is none.
inline pugi::xml_node FindElement(pugi::xml_node root, std::string_view name)
{
    return root.find_node([name](pugi::xml_node node) { return name == node.name(); });
}
} // namespace Readers
