#pragma once

#include "aws/cloudaccount.h"

#include <memory>
#include <string>

class UserAuthenticator;

namespace Aws::SSM
{
class SSMClient;
}

/// Runs PowerShell scripts on the user's cloud machines. The host calls `SetCredentials` after a login; until then,
/// and after `ClearCredentials`, commands fail at once with an error line. Blocks the calling thread until the
/// service has answered. Used from one thread.
class SSMHandler
{
public:
    /// `account` is borrowed and must outlive the handler.
    explicit SSMHandler(UserAuthenticator* account);
    ~SSMHandler();

    void SetCredentials();
    void ClearCredentials();

    /// True when the service accepted the command; its output is not fetched. An empty working directory is left
    /// out of the command.
    bool SendPowerShellCommand(const std::string& instanceId, const std::string& command,
                               const std::string& workingDirectory);

private:
    CloudAccount::ComputeClient<Aws::SSM::SSMClient> m_client;
};
