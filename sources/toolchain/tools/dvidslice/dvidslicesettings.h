#pragma once

#include "configsettings/configmanager.h"

#include <string>

/// The DVID slice tool's settings of each hand.
namespace DVIDSliceSettings
{
inline constexpr const char* k_size = "sliceSize";     ///< The slice's edge, in project units.
inline constexpr const char* k_distance = "sliceDist"; ///< Of the cut from the slice, in hundredths of a world unit.

inline std::string ForHand(const char* name, bool rightHand) { return std::string(name) + (rightHand ? "R" : "L"); }

inline int Get(const char* name, bool rightHand)
{
    return ConfigManager::GetIntVariable(ForHand(name, rightHand).c_str());
}
} // namespace DVIDSliceSettings
