/*
 * Drives one session from a separate thread at 50 ticks a second. Run opens the session before it
 * starts the thread, and Stop joins the thread before it closes the session, so the loop never
 * ticks a closed one. The getters and setters pass straight through to the session, also while the
 * loop is running.
 */
#include "multiplayer/multiplayerserver.h"

#include "multiplayer/serversession.h"
#include "multiplayer/sessionsettings.h"
#include "multiplayer/statusreporter.h"
#include "platform/account.h"
#include "zrframework/zrlog.h"

#include <chrono>

namespace
{
constexpr std::chrono::milliseconds k_tickInterval{20};
}

MultiplayerServer::MultiplayerServer() : m_session(std::make_unique<Multiplayer::ServerSession>()) {}

MultiplayerServer::~MultiplayerServer() { Stop(); }

void MultiplayerServer::Run() { Run(Platform::GetAccountName()); }

void MultiplayerServer::Run(const std::string& name)
{
    if (m_thread.joinable())
        return;

    const uint16_t port = Multiplayer::GetServerPort();
    if (!m_session->Open(name, port))
    {
        QZERROR("Cannot start the server: UDP port %d is in use or needs privileges (see the setting \"serverUDP\")",
                port);
        return;
    }

    Print(LogInfo, "Starting server: %s", name.c_str());
    // Cleared before the thread starts, or the loop's first wait could still see true and end at
    // once.
    m_stop = false;
    m_thread = std::thread(&MultiplayerServer::ServerLoop, this);
}

void MultiplayerServer::Stop()
{
    {
        std::lock_guard lock(m_stopLock);
        // Set under the lock that the loop holds while it tests the flag. Otherwise the
        // notification could fall between the test and the sleep, and be missed until the next
        // tick is due.
        m_stop = true;
    }
    m_stopSignal.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_session->Close();
}

void MultiplayerServer::ServerLoop()
{
    using Clock = std::chrono::steady_clock;
    constexpr float dt = std::chrono::duration<float>(k_tickInterval).count();

    Multiplayer::StatusReporter reporter;

    // A late tick is not made up for.
    for (auto due = Clock::now() + k_tickInterval;; due = std::max(due + k_tickInterval, Clock::now()))
    {
        // False means that the due time has come without a stop. The lock lasts for this statement
        // only, so a tick runs without it. If the tick due at 100 ms ends at 150 ms, the next is
        // due at max(120, 150) = 150 ms, that is at once.
        if (std::unique_lock lock(m_stopLock); m_stopSignal.wait_until(lock, due, [this] { return m_stop.load(); }))
            return;

        try
        {
            // IsDue is not called while reporting is off, so that time is not counted.
            if (m_updateSecretary && reporter.IsDue(dt))
                reporter.Send(m_session->GetClientInfo().size());
            m_session->Tick(dt, Multiplayer::GetSessionSeconds());
        }
        catch (const std::exception& error)
        {
            QZERROR("S: A tick failed: %s", error.what());
        }
    }
}

std::string MultiplayerServer::GetServerName() const { return m_session->GetName(); }

std::string MultiplayerServer::GetAccessCode() const { return m_session->GetAccessCode(); }

void MultiplayerServer::SetAccessCode(const std::string& code) { m_session->SetAccessCode(code); }

std::vector<MultiplayerServer::ClientInfo>& MultiplayerServer::GetClientInfo()
{
    static std::vector<ClientInfo> s_clientInfo;
    s_clientInfo = m_session->GetClientInfo();
    return s_clientInfo;
}
