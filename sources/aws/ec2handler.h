#pragma once

#include "aws/cloudaccount.h"

#include <memory>
#include <string>
#include <vector>

class UserAuthenticator;

namespace Aws::EC2
{
class EC2Client;
}

/// The user's cloud machines: those tagged with the user's id, started and stopped on request. The host calls
/// `SetCredentials` after a login; until then, and after `ClearCredentials`, every operation fails at once with an
/// error line. Each operation blocks the calling thread until the service has answered. Used from one thread.
class EC2Handler
{
public:
    struct InstanceDetails
    {
        std::string instanceID;
        /// As the service spells it, such as "running" or "stopped".
        std::string instanceState;
    };

    /// `account` is borrowed and must outlive the handler.
    explicit EC2Handler(UserAuthenticator* account);
    ~EC2Handler();

    /// Takes the account's compute credentials and makes a new client.
    void SetCredentials();
    /// Forgets the credentials and the client, so that nothing more goes out signed as the last user.
    void ClearCredentials();

    /// Empty if there are none or the request failed.
    std::vector<InstanceDetails> DescribeInstances();
    /// True when the service accepted the request; the new state is not waited for.
    bool StartInstance(const std::string& instanceId);
    bool StopInstance(const std::string& instanceId);

private:
#ifndef SWIG
    template <class Request, class Call>
    auto Send(const Request& request, const Call& call);
#endif

    CloudAccount::ComputeClient<Aws::EC2::EC2Client> m_client;
};
