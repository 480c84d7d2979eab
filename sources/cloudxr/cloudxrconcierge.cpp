/*
 * Turns status values and the adapter address into POST requests whose value is the last part of
 * the URL path. Both senders end in Report, which drops the value when no concierge address is
 * set, so callers need not check the setting. The error message and the key are held here and not
 * sent.
 */
#include "cloudxr/cloudxrconcierge.h"

#include "online/backend.h"
#include "online/http/service.h"
#include "platform/adapters.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <array>

namespace
{
// In the order of ServerStatus, whose values index this array.
constexpr std::array k_statusWords = {"Launching", "Ready", "Active", "Stale"};

/// Posts to the concierge with no body; the answer is not waited for.
void Report(const char* operation, const std::string& value)
{
    const std::string base = Backend::GetAddress(Backend::Service::Concierge);
    if (base.empty())
        return;
    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::POST);
    request.SetUrl(JoinUrlPath(base, Backend::k_serverApp, operation, value));
    WebUtils::Service::GetInstance().AddRequest(request);
}
} // namespace

void CloudXRConcierge::SendMacAddress()
{
    const std::optional<Platform::HardwareAddress> address = Platform::GetFirstAdapterAddress();
    if (!address)
    {
        QZWARNING("This machine has no network adapter whose address the concierge could be told.");
        return;
    }
    const auto& b = *address;
    Report(Backend::Path::k_acceptMacAddress,
           ZR::Format("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]));
}

void CloudXRConcierge::SendServerStatus(int status)
{
    // So 2 is sent as "Active", while -1 and 4 are both sent as "Stale".
    const bool isKnown = status >= Launching && status < static_cast<int>(k_statusWords.size());
    Report(Backend::Path::k_acceptServerStatus, k_statusWords[isKnown ? status : Stale]);
}

void CloudXRConcierge::SetErrorMessage(const char* message)
{
    Print(LogInfo, "setting error message - %s", message);
    m_errorMessage = message;
}

void CloudXRConcierge::SetKey(const std::string& key)
{
    // Clearing a key that was held is logged as an error; the message leaves the key itself out.
    if (!m_key.empty() && key.empty())
        QZERROR("reset key: (hidden)");
    m_key = key;
}
