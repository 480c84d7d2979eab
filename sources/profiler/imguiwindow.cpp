/*
 * Runs a Dear ImGui context in a GLFW window and draws it with fixed-function OpenGL. Scrolling,
 * characters and keys arrive through callbacks between frames, while the mouse and the window size
 * are read at the start of each frame. The window's OpenGL context is current only while the font
 * is uploaded and while a finished frame is drawn, so the caller's drawing callback still runs in
 * the caller's context.
 */
#include "profiler/imguiwindow.h"

#include "zrframework/zrgl/zrgl.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace
{
class ScopedContext
{
public:
    explicit ScopedContext(GLFWwindow* window) { glfwMakeContextCurrent(window); }
    ~ScopedContext() { glfwMakeContextCurrent(m_previous); }

private:
    // Initialised before the constructor's body runs, so it holds the caller's context and not the
    // one made current there.
    GLFWwindow* m_previous = glfwGetCurrentContext();
};

constexpr std::pair<ImGuiKey, int> k_editingKeys[] = {
    {ImGuiKey_LeftArrow, GLFW_KEY_LEFT}, {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
    {ImGuiKey_Home, GLFW_KEY_HOME},      {ImGuiKey_End, GLFW_KEY_END},
    {ImGuiKey_Delete, GLFW_KEY_DELETE},  {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
    {ImGuiKey_Enter, GLFW_KEY_ENTER},    {ImGuiKey_Escape, GLFW_KEY_ESCAPE}};
} // namespace

ImGuiWindowHost::ImGuiWindowHost(const char* title, glm::ivec2 size, std::string layoutFile)
    : m_context(ImGui::CreateContext()), m_layoutFile(std::move(layoutFile))
{
    // ImGui keeps this pointer without copying the text, so the string must outlive the ImGui
    // context.
    ImGui::GetIO().IniFilename = m_layoutFile.c_str();
    // GLFW keeps hints from one window to the next. Without the reset, a core profile asked for
    // elsewhere would apply here and rule out the fixed-function calls of `Render`.
    glfwDefaultWindowHints();
    m_window = glfwCreateWindow(size.x, size.y, title, nullptr, nullptr);
    if (!m_window)
        return;

    ConnectInput();
    const ScopedContext context(m_window);
    // Waiting for the monitor here would hold up the application's own frames.
    glfwSwapInterval(0);
    UploadFont();
}

ImGuiWindowHost::~ImGuiWindowHost()
{
    ImGui::DestroyContext(m_context);
    // GLFW ignores a null window, so this also serves a host whose window could not be created.
    glfwDestroyWindow(m_window);
}

bool ImGuiWindowHost::IsOpen() const { return m_window && !glfwWindowShouldClose(m_window); }

void ImGuiWindowHost::ConnectInput()
{
    ImGuiIO& io = ImGui::GetIO();
    // `KeyMap` tells ImGui which entry of `KeysDown` stands for each editing key; the key callback
    // below fills those entries by GLFW code.
    for (const auto& [key, glfwKey] : k_editingKeys)
        io.KeyMap[key] = glfwKey;
    io.SetClipboardTextFn = [](void*, const char* text) { glfwSetClipboardString(nullptr, text); };

    // A click that begins and ends between two frames is still reported as pressed at the next
    // read.
    glfwSetInputMode(m_window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_TRUE);
    // Adds up, since several scroll events can arrive before one frame.
    glfwSetScrollCallback(m_window, [](GLFWwindow*, double, double y) { ImGui::GetIO().MouseWheel += float(y); });
    glfwSetCharCallback(m_window, [](GLFWwindow*, unsigned character) { ImGui::GetIO().AddInputCharacter(character); });
    glfwSetKeyCallback(m_window, [](GLFWwindow*, int key, int, int action, int) {
        // GLFW_KEY_UNKNOWN is -1 and would write in front of the array.
        if (key != GLFW_KEY_UNKNOWN)
            ImGui::GetIO().KeysDown[key] = action != GLFW_RELEASE;
    });
}

/// The font is the only texture, so it stays bound until it goes with the context.
void ImGuiWindowHost::UploadFont()
{
    // The call also builds the font atlas, which must exist before the first `NewFrame`. The
    // pixels belong to the atlas and are not freed here.
    unsigned char* pixels = nullptr;
    glm::ivec2 size(0);
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &size.x, &size.y);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void ImGuiWindowHost::DrawFrame(float seconds, const std::function<void()>& drawWindows)
{
    ReadInput(seconds);
    ImGui::NewFrame();
    drawWindows();
    ImGui::Render();

    const ScopedContext context(m_window);
    Render(*ImGui::GetDrawData());
    glfwSwapBuffers(m_window);
}

void ImGuiWindowHost::ReadInput(float seconds)
{
    glm::ivec2 size(0);
    glm::dvec2 mouse(0);
    glfwGetWindowSize(m_window, &size.x, &size.y);
    glfwGetCursorPos(m_window, &mouse.x, &mouse.y);

    ImGuiIO& io = ImGui::GetIO();
    // ImGui asserts that time moves on between frames, so a step of zero is raised to a
    // microsecond.
    io.DeltaTime = std::max(seconds, 1e-6f);
    io.DisplaySize = ImVec2(float(size.x), float(size.y));
    io.MousePos = ImVec2(float(mouse.x), float(mouse.y));
    for (int button = 0; button <= GLFW_MOUSE_BUTTON_MIDDLE; ++button)
        io.MouseDown[button] = glfwGetMouseButton(m_window, button) == GLFW_PRESS;
}

void ImGuiWindowHost::Render(const ImDrawData& data) const
{
    const ImVec2 size = data.DisplaySize;
    glViewport(0, 0, GLsizei(size.x), GLsizei(size.y));
    // Still enabled from the frame before, the scissor test would confine the clear to the last
    // clip rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    for (const GLenum capability : {GL_BLEND, GL_SCISSOR_TEST, GL_TEXTURE_2D})
        glEnable(capability);
    for (const GLenum array : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        glEnableClientState(array);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // `glOrtho` multiplies the current matrix, so without the reset the projections of successive
    // frames would pile up. The one set here puts the origin at the top left with y pointing down,
    // as ImGui has it.
    glLoadIdentity();
    glOrtho(0, size.x, size.y, 0, -1, 1);

    for (const ImDrawList* list : std::span(data.CmdLists, data.CmdListsCount))
    {
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->pos);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->uv);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &vertices->col);
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            const ImVec4 clip = command.ClipRect;
            // A negative width or height would be an OpenGL error, and an empty rectangle shows
            // nothing.
            if (clip.z <= clip.x || clip.w <= clip.y)
                continue;
            // OpenGL counts y from the bottom: in a window 900 high, a clip from y 100 to 300
            // starts at 600 and is 200 high.
            glScissor(GLint(clip.x), GLint(size.y - clip.w), GLsizei(clip.z - clip.x), GLsizei(clip.w - clip.y));
            glDrawElements(GL_TRIANGLES, command.ElemCount,
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           list->IdxBuffer.Data + command.IdxOffset);
        }
    }
}
