#pragma once

#include "configsettings/configmanager.h"

#include <string>

/// The settings of the cut plane tool. Those of one hand end in "R" or "L"; the others both hands share.
namespace CutPlaneSettings
{
inline constexpr const char* k_useSlabClipping = "useSlabClipping";
inline constexpr const char* k_slabWidth = "slabWidth";
inline constexpr const char* k_showPatch = "showPatch";
inline constexpr const char* k_patchSize = "slicePatchSize";
inline constexpr const char* k_angleOffset = "cutplaneAngleOffset";
inline constexpr const char* k_showAllPlanes = "showAllPlanes";
inline constexpr const char* k_snapToAxis = "snapToAxis";

inline std::string ForHand(const char* name, bool rightHand) { return std::string(name) + (rightHand ? "R" : "L"); }

inline bool GetBool(const char* name, bool rightHand)
{
    return ConfigManager::GetBoolVariable(ForHand(name, rightHand).c_str());
}

inline float GetFloat(const char* name, bool rightHand)
{
    return ConfigManager::GetFloatVariable(ForHand(name, rightHand).c_str());
}

/// Kept at once, and announced.
inline void SetBool(const char* name, bool rightHand, bool value)
{
    ConfigManager::SetBoolVariable(ForHand(name, rightHand).c_str(), value);
}

inline void SetFloat(const char* name, bool rightHand, float value)
{
    ConfigManager::SetFloatVariable(ForHand(name, rightHand).c_str(), value);
}
} // namespace CutPlaneSettings
