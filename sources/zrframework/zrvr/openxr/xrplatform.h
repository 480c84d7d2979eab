#pragma once

// All that ties OpenXR to the window system and to OpenGL.

#include "zrframework/zrvr/openxr/xrsupport.h"

namespace ZR::VR::XR
{
/// With the OpenGL extension.
Instance CreateInstance();
/// On the calling thread's current OpenGL context.
Session CreateSession(XrInstance instance, XrSystemId system);
std::vector<uint32_t> GetTextures(XrSwapchain swapchain);
} // namespace ZR::VR::XR
