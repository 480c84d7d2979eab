#pragma once

#include "zrframework/zrvr/vivevr/viveruntime.h"

namespace ZR::VR
{
/// The machine's active OpenXR runtime, such as SteamVR or Monado. Nothing is loaded until it is started. Devices 1 and
/// 2 are the left and the right hand. Any failure while it runs is logged and takes its compositor away.
std::shared_ptr<Vive::IRuntime> CreateOpenXRRuntime();
} // namespace ZR::VR
