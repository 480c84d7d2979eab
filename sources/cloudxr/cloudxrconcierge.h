#pragma once

#include <string>

/// A remote-rendering machine's reports to the concierge service at the setting "conciergeURL": its network
/// adapter's address once, then its status at intervals. The reports are one-way and their answers are not read.
/// Frame thread.
class CloudXRConcierge
{
public:
    enum ServerStatus : int
    {
        Launching,
        Ready,
        Active,
        Stale
    };

    /// Sends nothing, with a warning, if the machine has no network adapter.
    void SendMacAddress();
    /// Any value beyond the list is sent as Stale.
    void SendServerStatus(int status);
    void SetErrorMessage(const char* message);
    void SetKey(const std::string& key);

private:
    std::string m_errorMessage;
    std::string m_key;
};
