/*
 * Shows frame rate, memory, worker pools and the log in a separate ImGui window. `Open` makes the
 * host and the log filter and `Close` drops both, while the sample history stays in this object
 * and so outlasts them. Each `Update` measures once and draws everything inside one frame of the
 * host. The measuring asks OpenGL about memory, which is why the application's context has to be
 * current: the host switches to its own only after the drawing callback returns.
 */
#include "profiler/profilerwindow.h"

#include "platform/process.h"
#include "profiler/imguiwindow.h"
#include "zrframework/profilerlog.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrstats/profilerstats.h"
#include "zrframework/zrstats/renderstats.h"

#include <imgui.h>

#include <cmath>
#include <ranges>

namespace
{
// With 400 samples to a graph, this makes 40 seconds of history as long as frames are shorter than
// a tenth of a second.
constexpr float k_secondsPerSample = 0.1f;

// ImGui finds a window's section by its title, so these names must match those given to
// `ImGui::Begin` to the letter, including the space at the end of the pool titles. A window
// without a section here is placed by ImGui or by its own code.
constexpr const char* k_defaultLayout =
    "\n[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n"
    "\n[Window][Stats]\nPos=25,34\nSize=650,227\nCollapsed=0\n"
    "\n[Window][Graphs]\nPos=699,35\nSize=1084,803\nCollapsed=0\n"
    "\n[Window][Threadpool LZ4 Compression ]\nPos=27,278\nSize=297,298\nCollapsed=0\n"
    "\n[Window][Threadpool Project IO ]\nPos=343,277\nSize=183,96\nCollapsed=0\n"
    "\n[Window][Threadpool ConversionDriver ]\nPos=25,594\nSize=300,298\nCollapsed=0\n";

// Red, green, blue and opacity from 0 to 1. Slots that are not listed keep ImGui's own colours.
const std::pair<ImGuiCol, ImVec4> k_styleColors[] = {
    {ImGuiCol_Text, {0.8f, 0.8f, 0.83f, 1}},
    {ImGuiCol_SliderGrabActive, {0.63f, 0.63f, 0.63f, 1}},
    {ImGuiCol_TextDisabled, {0.4f, 0.33f, 0.75f, 1}},
    {ImGuiCol_Button, {0.09f, 0.35f, 0.12f, 1}},
    {ImGuiCol_WindowBg, {0.05f, 0.05f, 0.06f, 1}},
    {ImGuiCol_ButtonHovered, {0.18f, 0.57f, 0.22f, 1}},
    {ImGuiCol_ChildBg, {0.07f, 0.07f, 0.09f, 1}},
    {ImGuiCol_ButtonActive, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_PopupBg, {0.08f, 0.08f, 0.08f, 0.94f}},
    {ImGuiCol_Header, {0.17f, 0.24f, 0.17f, 1}},
    {ImGuiCol_Border, {0.09f, 0.17f, 0.04f, 0.55f}},
    {ImGuiCol_HeaderHovered, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_BorderShadow, {0.47f, 0.44f, 0.35f, 0}},
    {ImGuiCol_HeaderActive, {0.06f, 0.05f, 0.07f, 1}},
    {ImGuiCol_FrameBg, {0.18f, 0.18f, 0.18f, 1}},
    {ImGuiCol_Separator, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_FrameBgHovered, {0.3f, 0.28f, 0.38f, 1}},
    {ImGuiCol_SeparatorHovered, {0.24f, 0.23f, 0.29f, 1}},
    {ImGuiCol_FrameBgActive, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_SeparatorActive, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_TitleBg, {0.24f, 0.36f, 0.24f, 1}},
    {ImGuiCol_ResizeGrip, {0, 0, 0, 0}},
    {ImGuiCol_TitleBgActive, {0.14f, 0.3f, 0.13f, 1}},
    {ImGuiCol_ResizeGripHovered, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_TitleBgCollapsed, {1, 0.98f, 0.95f, 0.75f}},
    {ImGuiCol_ResizeGripActive, {0.06f, 0.05f, 0.07f, 1}},
    {ImGuiCol_MenuBarBg, {0.09f, 0.11f, 0.12f, 1}},
    {ImGuiCol_PlotLines, {0.4f, 0.39f, 0.38f, 0.63f}},
    {ImGuiCol_ScrollbarBg, {0.1f, 0.09f, 0.12f, 1}},
    {ImGuiCol_PlotLinesHovered, {0.25f, 1, 0, 1}},
    {ImGuiCol_ScrollbarGrab, {0.8f, 0.8f, 0.83f, 0.31f}},
    {ImGuiCol_PlotHistogram, {0.4f, 0.39f, 0.38f, 0.63f}},
    {ImGuiCol_ScrollbarGrabHovered, {0.56f, 0.56f, 0.58f, 1}},
    {ImGuiCol_PlotHistogramHovered, {0.25f, 1, 0, 1}},
    {ImGuiCol_ScrollbarGrabActive, {0.41f, 0.41f, 0.41f, 1}},
    {ImGuiCol_TextSelectedBg, {0.25f, 1, 0, 0.43f}},
    {ImGuiCol_CheckMark, {0.06f, 1, 0, 0.77f}},
    {ImGuiCol_ModalWindowDimBg, {1, 0.98f, 0.95f, 0.73f}},
    {ImGuiCol_SliderGrab, {0.8f, 0.8f, 0.83f, 0.31f}},
    {ImGuiCol_DragDropTarget, {1, 1, 0, 0.9f}},
    {ImGuiCol_NavHighlight, {0.26f, 0.59f, 0.98f, 1}},
    {ImGuiCol_NavWindowingHighlight, {1, 1, 1, 0.7f}},
};

/// By `ProfilerStats::ThreadState`.
const std::pair<const char*, ImVec4> k_threadLooks[] = {{"Waiting", {0.255f, 0.255f, 0.255f, 1}},
                                                        {"Working", {0.512f, 0.948f, 0.462f, 1}},
                                                        {"Throttled", {0.587f, 0.6f, 0.085f, 1}}};

// Rounds down: 1,572,864 bytes, one and a half megabytes, give 1.
int ToMegabytes(uint64_t bytes) { return int(bytes >> 20); }

// Draws one coloured square per worker, labelled with its state. The state indexes
// `k_threadLooks`, so a new state needs an entry there.
void DrawThreadPool(const std::string& name, const std::vector<ProfilerStats::ThreadState>& threads)
{
    ImGui::Begin(("Threadpool " + name + " ").c_str());
    // Roughly a square: 10 threads give 3 to a row and a last row of one. Without threads this is
    // 0, but then the loop does not run and nothing is divided by it.
    const auto perRow = size_t(std::sqrt(threads.size()));
    for (size_t i = 0; i < threads.size(); ++i)
    {
        const auto& [label, color] = k_threadLooks[threads[i]];
        // Buttons with the same label would share one ImGui ID, and many workers are in the same
        // state.
        ImGui::PushID(int(i));
        // One colour for all three slots keeps the square from changing under the mouse. The pop
        // below must match their number.
        for (const ImGuiCol slot : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
            ImGui::PushStyleColor(slot, color);
        ImGui::Button(label, {60, 60});
        ImGui::PopStyleColor(3);
        if ((i + 1) % perRow != 0)
            ImGui::SameLine();
        ImGui::PopID();
    }
    ImGui::End();
}
} // namespace

/// In megabytes.
struct ProfilerWindow::Figures
{
    int freeVideo, totalVideo, freePhysical, totalPhysical, process, reserved, cache;
};

// Defined here because the header only declares the types behind the two `unique_ptr` members, and
// destroying them needs the full types.
ProfilerWindow::ProfilerWindow() = default;
ProfilerWindow::~ProfilerWindow() = default;

void ProfilerWindow::Open()
{
    // A new ImGui context becomes current by itself only if there is none, and the calls below act
    // on the current one, so the old host has to go first.
    Close();
    const fs::path layoutFile = ZR::FileSystem::GetAbsolutePath("imgui.ini", ZR::Location::LocalAppData);
    m_host = std::make_unique<ImGuiWindowHost>("Tevoran profiler", glm::ivec2(1800, 950), layoutFile.string());
    m_logFilter = std::make_unique<ImGuiTextFilter>();

    // Later sections win, so a saved layout overrides the default.
    ImGui::LoadIniSettingsFromMemory((k_defaultLayout + ("\n" + ZR::ReadWholeFile(layoutFile).value_or(""))).c_str());
    // The style belongs to the ImGui context, so it is set again at each opening.
    for (const auto& [slot, color] : k_styleColors)
        ImGui::GetStyle().Colors[slot] = color;
}

void ProfilerWindow::Close()
{
    // Goes before the host, while the ImGui context still exists. Either pointer may already be
    // null.
    m_logFilter.reset();
    m_host.reset();
}

void ProfilerWindow::Update(float seconds)
{
    // Also drops a host whose window could not be created, so `DrawFrame` is not reached without a
    // window.
    if (m_host && !m_host->IsOpen())
        Close();
    if (!m_host)
        return;

    // Counts only while the window is open, so after a reopening the graphs go on from the last
    // sample without showing the gap.
    m_secondsSinceSample += seconds;
    m_host->DrawFrame(seconds, [this] {
        const Figures figures = Measure();
        DrawStats(figures);
        DrawGraphs(figures);
        for (const auto& [name, threads] : ProfilerStats::GetInstance().GetThreadPools())
            DrawThreadPool(name, threads);
        DrawLog();
    });
}

ProfilerWindow::Figures ProfilerWindow::Measure()
{
    // A negative result becomes 0 here, since converted to unsigned it would turn into a huge
    // amount.
    const int freeVideo = ToMegabytes(std::max<int64_t>(ZR::GetFreeVideoMemory(0), 0));
    // Where the extension is missing, the total falls back to what is free: 2048 MB free is shown
    // as 2048 / 2048, and its graph runs along the top.
    GLint totalVideoKilobytes = freeVideo << 10;
    if (CheckExtension("GL_NVX_gpu_memory_info"))
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &totalVideoKilobytes);

    const Platform::MemoryStatus memory = Platform::GetMemoryStatus();
    const ProfilerStats& stats = ProfilerStats::GetInstance();
    return {.freeVideo = freeVideo,
            .totalVideo = totalVideoKilobytes >> 10,
            .freePhysical = ToMegabytes(memory.availablePhysical),
            .totalPhysical = ToMegabytes(memory.totalPhysical),
            .process = ToMegabytes(Platform::GetProcessMemory().privateBytes),
            .reserved = ToMegabytes(stats.GetReservedMemory()),
            .cache = ToMegabytes(stats.GetCacheSize())};
}

void ProfilerWindow::DrawStats(const Figures& figures)
{
    const ZR::RenderStats& frame = ZR::RenderStats::Get();
    // ImGui wants `End` even when `Begin` reports a collapsed window, so the result is not tested.
    ImGui::Begin("Stats");
    ImGui::LabelText("Drawcall count", "%d", frame.GetDrawCalls());
    ImGui::LabelText("Triangles", "%d", frame.GetTriangles());
    ImGui::LabelText("FPS", "%f", frame.GetFPS());
    ImGui::LabelText("VRAM Free, MB", "%d / %d", figures.freeVideo, figures.totalVideo);
    ImGui::LabelText("RAM Physical Free, MB", "%d / %d", figures.freePhysical, figures.totalPhysical);
    ImGui::LabelText("RAM used by current process , MB", "%d", figures.process);
    ImGui::LabelText("RAM reserved, MB", "%d", figures.reserved);
    ImGui::LabelText("Cache size reserved, MB", "%d", figures.cache);
    ImGui::End();
}

void ProfilerWindow::DrawGraphs(const Figures& figures)
{
    // The position in this table selects the row of `m_history`, and `top` is the value at the
    // upper edge of the plot; a frame rate above 90 is drawn at that edge. The number of entries
    // must agree with `k_graphCount`.
    const struct
    {
        const char* label;
        float value;
        int top;
        float height;
    } graphs[k_graphCount] = {{"FPS", ZR::RenderStats::Get().GetFPS(), 90, 80},
                              {"Free VRAM", float(figures.freeVideo), figures.totalVideo, 80},
                              {"Free Physical RAM", float(figures.freePhysical), figures.totalPhysical, 120},
                              {"Used by current process RAM", float(figures.process), figures.totalPhysical, 150},
                              {"Reserved RAM", float(figures.reserved), figures.totalPhysical, 150},
                              {"Cache", float(figures.cache), figures.totalPhysical, 150}};

    if (m_secondsSinceSample >= k_secondsPerSample)
    {
        // Keeps the remainder, so the samples do not drift. A frame of 0.35 seconds stores one
        // sample, not three, and carries over 0.05.
        m_secondsSinceSample = std::fmod(m_secondsSinceSample, k_secondsPerSample);
        for (int i = 0; i < k_graphCount; ++i)
            m_history[i][m_nextSample] = graphs[i].value;
        // The history is a ring: after slot 399 comes slot 0, and the oldest sample is
        // overwritten.
        m_nextSample = (m_nextSample + 1) % k_historyLength;
    }

    ImGui::Begin("Graphs");
    for (int i = 0; i < k_graphCount; ++i)
    {
        // Starting at the next slot to be written draws the oldest sample at the left and the
        // newest at the right. Until 400 samples are taken, the left part shows the initial zeros.
        ImGui::PlotLines(graphs[i].label, m_history[i].data(), k_historyLength, m_nextSample, nullptr, 0,
                         float(graphs[i].top), {0, graphs[i].height});
    }
    ImGui::End();
}

void ProfilerWindow::DrawLog()
{
    ProfilerLog& log = ProfilerLog::GetInstance();
    // Applies only if the loaded layout has no section for this window; the default layout has
    // none.
    ImGui::SetNextWindowPos({343, 390}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({500, 400}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Logs");
    if (ImGui::Button("Clear"))
        log.Clear();
    ImGui::SameLine();
    // Remembered until the log itself is drawn, so that the copy does not take in the buttons and
    // the filter.
    const bool copy = ImGui::Button("Copy");
    ImGui::SameLine();
    m_logFilter->Draw("Filter", -100);
    ImGui::Separator();

    ImGui::BeginChild("scrolling", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar);
    // ImGui captures the text drawn from here on, so with a filter set only the matching lines are
    // copied.
    if (copy)
        ImGui::LogToClipboard();
    const std::string text = log.GetText();
    if (!m_logFilter->IsActive())
    {
        // Drawn unformatted, so a percent sign in the log is not read as a format.
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
    else
    {
        // The lines are views into `text`, which must stay unchanged until they are drawn.
        for (const auto line : std::views::split(std::string_view(text), '\n'))
        {
            if (m_logFilter->PassFilter(line.begin(), line.end()))
                ImGui::TextUnformatted(line.begin(), line.end());
        }
    }
    // Has to follow the text inside the child window: it scrolls to the current drawing position,
    // and 1 puts that at the lower edge.
    if (log.TakeScrollToBottom())
        ImGui::SetScrollHereY(1);
    ImGui::EndChild();
    ImGui::End();
}
