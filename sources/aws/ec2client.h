#pragma once

#include "aws/awscore.h"

#include <memory>
#include <string>
#include <vector>

namespace AwsWire
{
class Connection;
}

namespace Aws::EC2
{
namespace Model
{
struct Filter
{
    std::string name;
    std::vector<std::string> values;
};

struct DescribeInstancesRequest
{
    std::vector<Filter> filters;
};

struct InstanceState
{
    /// As the service spells it: "pending", "running", "stopping", "stopped", ...
    std::string name;
};

struct Instance
{
    std::string instanceId;
    InstanceState state;
};

struct Reservation
{
    std::vector<Instance> instances;
};

/// One page of the answer; a continuation token is kept but not followed.
struct DescribeInstancesResult
{
    std::vector<Reservation> reservations;
    std::string nextToken;
};

struct StartInstancesRequest
{
    std::vector<std::string> instanceIds;
};

struct StopInstancesRequest
{
    std::vector<std::string> instanceIds;
};
} // namespace Model

/// The compute service, over its query protocol. Each call blocks until the answer. Thread-safe.
class EC2Client
{
public:
    EC2Client(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration);
    ~EC2Client();

    Outcome<Model::DescribeInstancesResult> DescribeInstances(const Model::DescribeInstancesRequest& request) const;
    Outcome<NoResult> StartInstances(const Model::StartInstancesRequest& request) const;
    Outcome<NoResult> StopInstances(const Model::StopInstancesRequest& request) const;

private:
    std::unique_ptr<AwsWire::Connection> m_connection;
};
} // namespace Aws::EC2
