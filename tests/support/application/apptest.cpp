/*
 * Drives the whole application from a test: it starts it in a fresh home folder, feeds it input
 * and time, and fetches what it draws as pictures. `Restart` is the one place that creates the
 * driver, so the constructor goes through it too. Input takes effect through the application's own
 * handlers, and time advances when a test asks for frames.
 */
#include "support/application/apptest.h"

#include "datalibraries/presentationlibrary.h"
#include "narration/narrationplayer.h"
#include "platform/fs.h"
#include "zrframework/zrevents/keycodes.h"
#include "zrframework/zrgl/zrgl.h"

#include <chrono>
#include <thread>

namespace
{
/// A program may run many tests in one process.
void MoveToNewHome()
{
    // Keeps the HOME the process started with; otherwise each test's folder would be nested in
    // that of the test before.
    static const fs::path first = std::getenv("HOME");
    const fs::path home = first / fs::unique_path();
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
}

void FailOnError(GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (source == GL_DEBUG_SOURCE_API && type == GL_DEBUG_TYPE_ERROR)
        ADD_FAILURE() << "OpenGL: " << message;
}

bool RepeatUntil(const std::function<bool()>& condition, const std::function<void()>& frame)
{
    // Real time, unlike the fixed step of the frames. The condition is checked first, so no frame
    // runs if it already holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace

AppTest::AppTest()
{
    MoveToNewHome();
    Restart();
}

AppTest::~AppTest() = default;

void AppTest::Restart()
{
    // The old driver has to go first: the assignment alone would build the new one while the old
    // one still exists.
    m_driver.reset();
    m_driver = std::make_unique<ExecutionDriver>();
    if (m_driver->Initialize(false) != 0 || !App().GetHasGlfw())
        throw std::runtime_error("No window: the test's folder needs tevoran_test(... DISPLAY)");

    glEnable(GL_DEBUG_OUTPUT);
    // Makes OpenGL call back from within the failing call, so the failure is reported while the
    // step that caused it is running.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(FailOnError, nullptr);
    // The size is remembered in the fixture, so it survives a restart.
    SetWindowSize(m_windowSize);
    Step();
}

void AppTest::SetWindowSize(glm::ivec2 size)
{
    m_windowSize = size;
    App().SetScreenViewportSize({size.x, size.y, size.x, size.y});
    App().SetVRViewportSize({size.x, size.y, size.x, size.y});
}

void AppTest::Step(int frames, float seconds)
{
    for (int i = 0; i < frames; ++i)
        App().Update(seconds);
}

void AppTest::RunFrames(int frames, float seconds)
{
    for (int i = 0; i < frames; ++i)
    {
        App().Update(seconds);
        App().DrawAll();
    }
}

bool AppTest::StepUntil(const std::function<bool()>& condition)
{
    return RepeatUntil(condition, [this] { Step(); });
}

bool AppTest::RunUntil(const std::function<bool()>& condition)
{
    return RepeatUntil(condition, [this] { RunFrames(); });
}

Picture AppTest::Screenshot()
{
    RunFrames();
    return ToPicture(App().GrabWindow(m_windowSize, false));
}

Picture AppTest::Render(glm::ivec2 size) { return ToPicture(App().OffScreenRender(size)); }

void AppTest::TapKey(int key)
{
    // Both events arrive without an update between them.
    App().OnKeyPressed({key, 0, ZR::ACTION_PRESSED});
    App().OnKeyPressed({key, 0, ZR::ACTION_RELEASED});
}

void AppTest::MoveMouse(glm::vec2 position)
{
    App().OnMouseMove({position.x, position.y, m_windowSize.x, m_windowSize.y});
}

void AppTest::SetMouseButton(bool pressed, int button)
{
    App().OnMousePressed({button, pressed ? ZR::ACTION_PRESSED : ZR::ACTION_RELEASED});
}

void AppTest::Click(glm::vec2 position)
{
    MoveMouse(position);
    Step();
    SetMouseButton(true);
    Step();
    SetMouseButton(false);
    Step();
}

Picture ToPicture(const Raster& raster)
{
    Picture picture{glm::ivec2(raster.GetSize())};
    const int channels = raster.GetChannelCount();
    // Row 0 is the bottom one, so counting down appends the top row first. Three-channel rasters
    // get an alpha of 255.
    for (int y = picture.size.y - 1; y >= 0; --y)
    {
        const uint8_t* pixel = raster.Row<uint8_t>(y);
        for (int x = 0; x < picture.size.x; ++x, pixel += channels)
            picture.pixels.emplace_back(pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : 255);
    }
    return picture;
}

bool CreateNarratedPresentation(Core& core, const std::string& title, const std::string& narration)
{
    // The scene needs the narration's duration and recording, so the stored file is read first.
    const NarrationFile file = core.GetNarrationPlayer()->ReadNarrationFile(narration);
    return !core.GetPresentationLibrary()
                ->CreatePresentationFile(
                    title, "me", "", 0, {}, {}, {PresentationFile::NARRATION},
                    {{narration, file.narration.narrationDurationSeconds, file.narration.recording}}, {})
                .empty();
}
