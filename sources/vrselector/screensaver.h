#pragma once

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

class Core;
class Toolchain;
class ToolchainControls;

/// The exhibit mode's show: while the headset lies still, it opens one project of the library after another.
/// Frame thread only.
class ScreenSaver
{
public:
    explicit ScreenSaver(Core* core) : m_core(core) {}

    /// Turning it on also puts away the visitor's tools and hand menus.
    void SetIsExhibitMode(bool exhibitMode);
    bool GetIsExhibitMode() const { return m_exhibitMode; }
    bool GetIsScreenSaverOn() const { return m_screenSaverOn; }
#ifndef SWIG
    void SetToolchain(std::shared_ptr<ToolchainControls> toolchain) { m_toolchain = std::move(toolchain); }
#else
    void SetToolchain(std::shared_ptr<Toolchain> toolchain);
#endif

    /// The application calls this each frame in exhibit mode.
    void Update(float seconds);

#ifndef SWIG
    /// In metres from where the head last came to rest.
    float GetHeadDistance() const;
    /// The setting "exhibitModeKeywords" split at its commas, with any spaces and empty pieces.
    static std::vector<std::string> GetKeywords();
#endif

private:
    void UpdateShow(float seconds);
    void WaitForStillness(float seconds);
    void SetShowOn(bool on);
    void RememberHead();
    void ShowNextExhibit();

    Core* m_core;
    std::shared_ptr<ToolchainControls> m_toolchain;
    glm::vec3 m_lastHeadPosition{0};
    float m_screenSaverTime = 0;
    float m_idleTime = 0;
    bool m_screenSaverOn = false;
    bool m_exhibitMode = false;
    bool m_headsetWasWorn = false;
};
