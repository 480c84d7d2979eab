#pragma once

#include <array>
#include <memory>

class ImGuiWindowHost;
struct ImGuiTextFilter;

/// A developer's window on frame rate, memory, worker pools and the log. Frame thread only.
class ProfilerWindow
{
public:
    ProfilerWindow();
    ~ProfilerWindow();

    /// Opens it anew; the graphs keep their history.
    void Open();
    void Close();
    /// Draws it if it is open. The application's context must be current.
    void Update(float seconds);

private:
    struct Figures;
    static constexpr int k_graphCount = 6;
    static constexpr int k_historyLength = 400;

    static Figures Measure();
    static void DrawStats(const Figures& figures);
    void DrawGraphs(const Figures& figures);
    void DrawLog();

    std::unique_ptr<ImGuiWindowHost> m_host;
    std::unique_ptr<ImGuiTextFilter> m_logFilter;
    std::array<std::array<float, k_historyLength>, k_graphCount> m_history{};
    int m_nextSample = 0;
    float m_secondsSinceSample = 0;
};
