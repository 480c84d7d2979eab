#pragma once

struct GLFWwindow;

/// GLFW's events, translated for the application. The window's user pointer must be its `ExecutionDriver`.
namespace GLFWCallbacks
{
void OnError(int code, const char* description);
void InstallInputCallbacks(GLFWwindow* window);

/// Close callbacks. The first returns a window that left its host to fill the screen; any other window closes.
void OnCloseDockBack(GLFWwindow* window);
void OnCloseToBackground(GLFWwindow* window);
} // namespace GLFWCallbacks
