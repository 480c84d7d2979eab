#include "aws/ssmhandler.h"

#include "aws/ssmclient.h"
#include "zrframework/zrlog.h"

namespace
{
constexpr const char* k_powerShellDocument = "AWS-RunPowerShellScript";
} // namespace

SSMHandler::SSMHandler(UserAuthenticator* account) : m_client(account, Backend::Service::CommandEndpoint) {}

SSMHandler::~SSMHandler() = default;

void SSMHandler::SetCredentials() { m_client.Renew(); }

void SSMHandler::ClearCredentials() { m_client.Clear(); }

bool SSMHandler::SendPowerShellCommand(const std::string& instanceId, const std::string& command,
                                       const std::string& workingDirectory)
{
    Aws::SSM::Model::SendCommandRequest request{{instanceId}, k_powerShellDocument, {{"commands", {command}}}};
    if (!workingDirectory.empty())
        request.parameters["workingDirectory"] = {workingDirectory};

    const auto outcome = m_client.Send([&](const Aws::SSM::SSMClient& client) { return client.SendCommand(request); });
    if (!outcome.IsSuccess())
        QZERROR("SSM error running PowerShell command: %s", outcome.GetError().GetMessage().c_str());
    return outcome.IsSuccess();
}
