/*
 * Prepares a window from a picture at construction, shows it on request and destroys it when
 * hidden, after which Show finds no window and returns.
 */
#include "desktop/splashscreen.h"

#include "desktop/picture.h"
#include "platform/x11/nativewindow.h"
#include "zrframework/zrlog.h"

#include <algorithm>

namespace
{
uint32_t PackPremultiplied(glm::u8vec4 pixel)
{
    // Widened first, as the products do not fit in 8 bits. Red 200, green 100, blue 50 at alpha
    // 128 become 100, 50 and 25, packed as 0x80643219.
    const glm::uvec3 color = glm::uvec3(pixel) * uint32_t{pixel.a} / 255u;
    return uint32_t{pixel.a} << 24 | color.r << 16 | color.g << 8 | color.b;
}
} // namespace

SplashScreen::SplashScreen()
{
    const std::optional<Picture> picture = LoadPicture("SplashScreen.png");
    if (!picture)
        return;

    std::vector<uint32_t> pixels(picture->pixels.size());
    std::ranges::transform(picture->pixels, pixels.begin(), PackPremultiplied);
    m_window = Platform::PictureWindow::Create(picture->size.x, picture->size.y, pixels);
}

SplashScreen::~SplashScreen() { Hide(); }

void SplashScreen::Show()
{
    if (!m_window || !m_hidden)
        return;
    Print(LogInfo, "Show SplashScreen");
    m_window->Show();
    m_hidden = false;
}

void SplashScreen::Hide()
{
    if (m_hidden)
        return;
    Print(LogInfo, "Hide SplashScreen");
    m_window.reset();
    m_hidden = true;
}
