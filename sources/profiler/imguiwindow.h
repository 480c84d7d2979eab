#pragma once

#include <glm/vec2.hpp>

#include <functional>
#include <string>

struct GLFWwindow;
struct ImDrawData;
struct ImGuiContext;

/// A desktop window with an OpenGL context of its own, drawn by Dear ImGui. It gets its input from the frame loop's
/// polling, and every call leaves the caller's context current. Frame thread only, and one at a time.
class ImGuiWindowHost
{
public:
    /// ImGui keeps the layout of its windows in `layoutFile`.
    ImGuiWindowHost(const char* title, glm::ivec2 size, std::string layoutFile);
    ~ImGuiWindowHost();
    ImGuiWindowHost(const ImGuiWindowHost&) = delete;
    ImGuiWindowHost& operator=(const ImGuiWindowHost&) = delete;

    /// False if the window could not be created or the user has closed it.
    bool IsOpen() const;
    void DrawFrame(float seconds, const std::function<void()>& drawWindows);

private:
    void ConnectInput();
    void UploadFont();
    void ReadInput(float seconds);
    void Render(const ImDrawData& data) const;

    GLFWwindow* m_window;
    ImGuiContext* m_context;
    std::string m_layoutFile;
};
