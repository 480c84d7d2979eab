#include "aws/ssmhandler.h"

#include "aws/cloudaccount.h"
#include "aws/ssmclient.h"
#include "zrframework/zrlog.h"

namespace
{
constexpr const char* k_powerShellDocument = "AWS-RunPowerShellScript";
} // namespace

SSMHandler::SSMHandler(UserAuthenticator* account) : m_account(account) {}

SSMHandler::~SSMHandler() = default;

void SSMHandler::SetCredentials()
{
    m_credentials = {m_account->GetAwsTokenID(), m_account->GetAwsTokenSecret(), m_account->GetAwsSessionToken()};
    m_userId = CloudAccount::UserIdOf(m_account->GetAwsRoleID());
    m_client = std::make_shared<Aws::SSM::SSMClient>(
        m_credentials,
        CloudAccount::MakeConfiguration(CloudAccount::k_computeRegion, Backend::Service::CommandEndpoint));
}

void SSMHandler::ClearCredentials()
{
    m_credentials = {};
    m_userId.clear();
    m_client.reset();
}

bool SSMHandler::SendPowerShellCommand(const std::string& instanceId, const std::string& command,
                                       const std::string& workingDirectory)
{
    Aws::SSM::Model::SendCommandRequest request{{instanceId}, k_powerShellDocument, {{"commands", {command}}}};
    if (!workingDirectory.empty())
        request.parameters["workingDirectory"] = {workingDirectory};

    const auto outcome = CloudAccount::SendThrough(
        *m_account, m_client, [&](const Aws::SSM::SSMClient& client) { return client.SendCommand(request); },
        [this] { SetCredentials(); });
    if (!outcome.IsSuccess())
        QZERROR("SSM error running PowerShell command: %s", outcome.GetError().GetMessage().c_str());
    return outcome.IsSuccess();
}
