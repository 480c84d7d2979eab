#pragma once

#include "zrframework/zrscreenbuffersizes.h"

#include <glm/vec2.hpp>

struct GLFWwindow;

/// What the application does with its GLFW window. Frame thread only.
namespace DesktopWindow
{
/// Pixels per inch of the primary monitor; 96 if it does not tell its size.
glm::ivec2 GetScreenDensity();

/// A hidden window of 12.5 by 8.33 inches, with its context current. Null if there can be none.
GLFWwindow* Create(int pixelsPerInch, bool decorated);
/// Shows it, with the application's icon, and gives it the focus.
void Present(GLFWwindow* window);
ZR::ScreenBufferSizes GetSizes(GLFWwindow* window);

/// These act on the window whose context is current. An `embedded` window leaves its host for as long as it fills
/// the screen.
bool IsFullscreen(bool embedded);
void SetFullscreen(bool fullscreen, bool embedded);
} // namespace DesktopWindow
