#pragma once

#include <memory>

namespace Platform
{
class PictureWindow;
}

/// "SplashScreen.png", shown while the application starts. Without that picture or a display it does nothing.
class SplashScreen
{
public:
    SplashScreen();
    ~SplashScreen();

    void Show();
    /// For good: it cannot be shown again.
    void Hide();

private:
    std::unique_ptr<Platform::PictureWindow> m_window;
    bool m_hidden = true;
};
