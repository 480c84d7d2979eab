// A server or a client in a process of its own, for session_test.py.
//
// usage: session_peer SERVER_PORT
// Takes one command a line and answers each with a line that starts with "= ".

#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "statesync/worldstate.h"
#include "zrframework/sha256.h"

#include <future>
#include <iostream>
#include <sstream>

using namespace StateSync;

namespace
{
// Puts zeros and empty strings in the settings named here, and the port from the command line in
// serverUDP, so a peer starts with the same values whatever was stored before.
void Configure(int serverPort)
{
    VariableConfigurations& settings = ConfigManager::m_variables;
    for (const char* name : {"localUDP", "avatarColorARGB", "avatarEmotion", "avatarGlbVersion"})
        settings.SetInt(name, 0);
    for (const char* name : {"avatarName", "avatarAffiliation", "avatarGlbURL"})
        settings.SetString(name, "");
    settings.SetInt("serverUDP", serverPort);
}

// Holds a client and a server side by side; the commands decide which role the process plays. The
// client works on m_world, from which Report reads back what arrived.
class Peer
{
public:
    Peer() { m_world.Reset(); }

    // The step of 0.01 s matches the 10 ms for which main waits between two updates.
    void Update() { m_client.Update(0.01f); }

    // Splits the line at whitespace into a command and one argument and ignores further words.
    // "variant 3" gives "variant" and 3; a missing or non-numeric argument gives the number 0.
    std::string Execute(const std::string& line)
    {
        std::string command, text;
        std::istringstream(line) >> command >> text;
        const int number = std::atoi(text.c_str());

        // The lambdas capture the locals by reference, so the map is built anew for each line and
        // must not outlive the call. The presenter's number goes into the high byte: 2 is sent as
        // 512.
        const std::map<std::string, std::function<void()>> commands = {
            {"serve", [&] { m_server.Run(text); }},
            {"stop", [&] { m_server.Stop(); }},
            {"init", [&] { m_client.Init(); }},
            {"discover", [&] { m_client.DiscoverLocalServers(); }},
            {"connect", [&] { m_client.Connect({.address = str2ip(text)}, ""); }},
            {"name", [&] { ConfigManager::m_variables.SetString("avatarName", text); }},
            {"variant", [&] { m_client.UpdateShaderVariant(number); }},
            {"uniforms", [&] { m_client.UpdateShaderUniforms(text); }},
            {"presenter", [&] { m_client.UpdateNarrationMenuState(static_cast<uint16_t>(number << 8)); }},
            {"image", [&] { m_client.UpdateSupplementalImage(sha256(text), ZR::FileHandle::CopyOf(text)); }},
            {"report", [] {}}};
        // An unknown command makes at() throw std::out_of_range, which nothing here catches, so
        // the process ends instead of answering.
        commands.at(command)();
        return Report();
    }

private:
    /// As JSON, with hashes in place of whatever may hold any bytes.
    std::string Report()
    {
        // Without std::boolalpha the stream writes a bool as 0 or 1, so the flags arrive as
        // numbers.
        std::ostringstream json;
        const auto hash = [](std::string_view bytes) { return '"' + sha256(std::string(bytes)) + '"'; };
        json << "{\"running\":" << m_server.IsRunning() << ",\"clients\":" << m_server.GetClientInfo().size()
             << ",\"state\":" << m_client.GetState() << ",\"slot\":" << m_client.GetUserId()
             << ",\"slots\":" << m_client.GetClientSlots() << ",\"tcpWarning\":" << m_client.GetShowTCPWarning()
             << ",\"servers\":" << m_client.GetLocalServerList().size()
             << ",\"variant\":" << m_world.Values().shaderVariant
             << ",\"presenter\":" << m_world.Values().GetPresenter()
             << ",\"uniforms\":" << hash(m_world.m_buffer.GetSlot(Sections::ShaderUniforms))
             << ",\"name2\":" << hash(m_world.m_buffer.GetSlot(Sections::UserNames).at(2))
             << ",\"meshes\":" << m_world.m_buffer.GetSlot(Sections::IndependentMeshTransforms).size()
             << ",\"image\":" << hash(m_world.m_supplementalImage.GetView()) << "}";
        return json.str();
    }

    // Declared before m_client, which takes its address: members are destroyed in reverse order,
    // so the world state outlives the client.
    WorldState m_world;
    MultiplayerClient m_client{&m_world};
    MultiplayerServer m_server;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;

    // Must come before the Peer is built, so that its client and server find the settings in
    // place.
    Configure(std::atoi(argv[1]));
    Peer peer;
    for (std::string line;;)
    {
        // getline blocks, so it runs on a thread of its own while this one goes on updating the
        // client. Until the future is ready, `line` belongs to that thread.
        auto hasLine = std::async(std::launch::async, [&] { return !std::getline(std::cin, line).fail(); });
        while (hasLine.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout)
            peer.Update();
        // The end of the input is the normal way to finish, with exit code 0; a wrong number of
        // arguments gives 2.
        if (!hasLine.get())
            return 0;
        // The flush is needed because output to a pipe is buffered, and the script would wait for
        // an answer still held here.
        std::cout << "= " + peer.Execute(line) + "\n" << std::flush;
    }
}
