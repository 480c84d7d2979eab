#include "aws/ec2handler.h"

#include "aws/ec2client.h"
#include "zrframework/zrlog.h"

namespace
{
constexpr const char* k_userTag = "tag:UserID";
} // namespace

EC2Handler::EC2Handler(UserAuthenticator* account) : m_client(account, Backend::Service::ComputeEndpoint) {}

EC2Handler::~EC2Handler() = default;

void EC2Handler::SetCredentials() { m_client.Renew(); }

void EC2Handler::ClearCredentials() { m_client.Clear(); }

template <class Request, class Call>
auto EC2Handler::Send(const Request& request, const Call& call)
{
    return m_client.Send([&](const Aws::EC2::EC2Client& client) { return call(client, request); });
}

std::vector<EC2Handler::InstanceDetails> EC2Handler::DescribeInstances()
{
    Aws::EC2::Model::DescribeInstancesRequest request;
    request.filters.push_back({k_userTag, {m_client.GetUserId()}});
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
