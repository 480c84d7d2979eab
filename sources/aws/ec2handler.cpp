#include "aws/ec2handler.h"

#include "aws/cloudaccount.h"
#include "aws/ec2client.h"
#include "zrframework/zrlog.h"

namespace
{
constexpr const char* k_userTag = "tag:UserID";
} // namespace

EC2Handler::EC2Handler(UserAuthenticator* account) : m_account(account) {}

EC2Handler::~EC2Handler() = default;

void EC2Handler::SetCredentials()
{
    m_credentials = {m_account->GetAwsTokenID(), m_account->GetAwsTokenSecret(), m_account->GetAwsSessionToken()};
    m_userId = CloudAccount::UserIdOf(m_account->GetAwsRoleID());
    m_client = std::make_shared<Aws::EC2::EC2Client>(
        m_credentials,
        CloudAccount::MakeConfiguration(CloudAccount::k_computeRegion, Backend::Service::ComputeEndpoint));
}

void EC2Handler::ClearCredentials()
{
    m_credentials = {};
    m_userId.clear();
    m_client.reset();
}

template <class Request, class Call>
auto EC2Handler::Send(const Request& request, const Call& call)
{
    return CloudAccount::SendThrough(
        *m_account, m_client, [&](const Aws::EC2::EC2Client& client) { return call(client, request); },
        [this] { SetCredentials(); });
}

std::vector<EC2Handler::InstanceDetails> EC2Handler::DescribeInstances()
{
    Aws::EC2::Model::DescribeInstancesRequest request;
    request.filters.push_back({k_userTag, {m_userId}});
    const auto outcome =
        Send(request, [](const Aws::EC2::EC2Client& client, const auto& r) { return client.DescribeInstances(r); });
    if (!outcome.IsSuccess())
    {
        QZERROR("EC2 error describing instances: %s", outcome.GetError().GetMessage().c_str());
        return {};
    }
    std::vector<InstanceDetails> instances;
    for (const Aws::EC2::Model::Reservation& reservation : outcome.GetResult().reservations)
        for (const Aws::EC2::Model::Instance& instance : reservation.instances)
            instances.push_back({instance.instanceId, instance.state.name});
    return instances;
}

bool EC2Handler::StartInstance(const std::string& instanceId)
{
    const auto outcome =
        Send(Aws::EC2::Model::StartInstancesRequest{{instanceId}},
             [](const Aws::EC2::EC2Client& client, const auto& r) { return client.StartInstances(r); });
    if (!outcome.IsSuccess())
        QZERROR("EC2 error starting instance %s: %s", instanceId.c_str(), outcome.GetError().GetMessage().c_str());
    return outcome.IsSuccess();
}

bool EC2Handler::StopInstance(const std::string& instanceId)
{
    const auto outcome = Send(Aws::EC2::Model::StopInstancesRequest{{instanceId}},
                              [](const Aws::EC2::EC2Client& client, const auto& r) { return client.StopInstances(r); });
    if (!outcome.IsSuccess())
        QZERROR("EC2 error stopping instance %s: %s", instanceId.c_str(), outcome.GetError().GetMessage().c_str());
    return outcome.IsSuccess();
}
