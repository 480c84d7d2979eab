/*
 * Reports the user count and the processor hash to the back-end by an HTTP request, at intervals
 * that the caller times by passing elapsed seconds to IsDue.
 */
#include "multiplayer/statusreporter.h"

#include "online/backend.h"
#include "online/http/service.h"
#include "statesync/stateprocessorregister.h"
#include "zrframework/zrstrings.h"

namespace Multiplayer
{
namespace
{
constexpr float k_secondsBetweenReports = 10;
}

bool StatusReporter::IsDue(float seconds)
{
    m_elapsed += seconds;
    if (m_elapsed <= k_secondsBetweenReports)
        return false;
    // Starts again from zero without the excess: in steps of 4 seconds, the third call returns
    // true at 12, and the next count begins at 0, not at 2.
    m_elapsed = 0;
    return true;
}

void StatusReporter::Send(size_t userCount) const
{
    const std::string backend = Backend::GetAddress(Backend::Service::Rooms);
    if (backend.empty())
        return;

    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::POST);
    request.SetUrl(JoinUrlPath(backend, Backend::k_serverApp, Backend::Path::k_acceptServerStatus));
    request.SetData(ZR::Format(R"({"User count": %zu, "Processor hash": "%s"})", userCount,
                               StateProcessorRegister::GetProcessorHash().c_str()));
    WebUtils::Service::GetInstance().AddRequest(request);
}
} // namespace Multiplayer
