// A user who presents to a session from a process of its own, for the menu tests.
//
// usage: menu_presenter SERVER_PORT
// Joins the session on this machine, takes the presenter's place, and then works its menus as each line of the input
// says: "menu" taps Control, "help" opens the help menu and "close" closes the menus. It ends with its input.

#include "configsettings/configmanager.h"
#include "core.h"
#include "executiondriver.h"
#include "multiplayer/multiplayerclient.h"
#include "statesync/worldstate.h"
#include "toolchain/tool.h"
#include "toolchain/toolchain.h"
#include "toolchain/tools/multiplayer/multiplayertoolmenuhandler.h"
#include "zrframework/zrevents/keycodes.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

namespace
{
constexpr float k_frameSeconds = 1.0f / 60;
constexpr uint32_t k_loopback = 0x7F000001;

/// The lines of the input as they arrive, without waiting for more.
class LineReader
{
public:
    /// False once the input has ended.
    bool Read(std::deque<std::string>& lines)
    {
        pollfd input{.fd = STDIN_FILENO, .events = POLLIN};
        while (poll(&input, 1, 0) > 0)
        {
            char bytes[256];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count <= 0)
                return false;
            m_pending.append(bytes, size_t(count));
        }
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1))
            lines.push_back(m_pending.substr(0, end));
        return true;
    }

private:
    std::string m_pending;
};

class Presenter
{
public:
    explicit Presenter(qzApplication& app) : m_app(app), m_client(*app.GetCore().GetMultiplayerClient()) {}

    void Join(int serverPort)
    {
        ConfigManager::SetIntVariable("serverUDP", serverPort);
        m_client.Init();
        m_client.Connect({.address = k_loopback}, "");
    }

    /// Claims the presenter's place once the session has given this user a slot, as the session tool's button does.
    bool IsPresenting()
    {
        const int user = m_client.GetUserId();
        if (user < 0)
            return false;
        if (int(m_app.GetCore().GetWorldState()->Values().GetPresenter()) == user)
            return true;
        if (!std::exchange(m_hasClaimed, true))
            ClaimWithSessionTool();
        return false;
    }

    void Execute(const std::string& command)
    {
        const std::map<std::string, std::function<void()>> commands = {{"menu", [&] { TapKey(ZR::KEY_LEFT_CONTROL); }},
                                                                       {"help", [&] { m_app.OpenHelpMenu(); }},
                                                                       {"close", [&] { m_app.CloseMenus(); }}};
        const auto found = commands.find(command);
        if (found == commands.end())
            std::fprintf(stderr, "menu_presenter: there is no command \"%s\"\n", command.c_str());
        else
            found->second();
    }

    /// The presenter's menu goes to the session as it is drawn.
    void RunFrame()
    {
        m_app.Update(k_frameSeconds);
        m_app.DrawAll();
    }

private:
    void ClaimWithSessionTool()
    {
        Core& core = m_app.GetCore();
        // Without a headset no hand holds it, but its menu works all the same.
        const auto tool = m_app.GetToolchain()->GetToolFactory().FindTool("MultiplayerTool", true);
        auto* handler = tool ? tool->GetComponent<MultiplayerToolMenuHandler>() : nullptr;
        if (!handler)
        {
            std::fputs("menu_presenter: the session tool is missing\n", stderr);
            return;
        }
        // The tool's menu hears the right hand's widgets while it is open.
        m_sessionMenu = handler->OpenMenu();
        core.GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "set_teacher"}, ZR::EVENT_GROUP_RIGHT_HAND);
    }

    void TapKey(int key)
    {
        m_app.OnKeyPressed({key, 0, ZR::ACTION_PRESSED});
        m_app.OnKeyPressed({key, 0, ZR::ACTION_RELEASED});
    }

    qzApplication& m_app;
    MultiplayerClient& m_client;
    bool m_hasClaimed = false;
    std::unique_ptr<GUIActor> m_sessionMenu;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: menu_presenter SERVER_PORT\n", stderr);
        return 2;
    }

    ExecutionDriver driver;
    if (driver.Initialize(false) != 0 || !driver.GetApp()->GetHasGlfw())
    {
        std::fputs("menu_presenter: no window could be opened\n", stderr);
        return 1;
    }
    qzApplication& app = *driver.GetApp();
    app.SetScreenViewportSize({600, 400, 600, 400});
    app.SetVRViewportSize({600, 400, 600, 400});

    Presenter presenter(app);
    presenter.Join(std::atoi(argv[1]));
    LineReader input;
    std::deque<std::string> commands;
    while (input.Read(commands))
    {
        if (!commands.empty() && presenter.IsPresenting())
        {
            presenter.Execute(commands.front());
            commands.pop_front();
        }
        presenter.RunFrame();
    }
    return 0;
}
