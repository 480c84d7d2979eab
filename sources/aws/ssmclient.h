#pragma once

#include "aws/awscore.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AwsWire
{
class Connection;
}

namespace Aws::SSM
{
namespace Model
{
struct SendCommandRequest
{
    std::vector<std::string> instanceIds;
    std::string documentName;
    std::map<std::string, std::vector<std::string>> parameters;
};

struct SendCommandResult
{
    std::string commandId;
};
} // namespace Model

/// The command service, over JSON 1.1. Each call blocks until the answer. Thread-safe.
class SSMClient
{
public:
    SSMClient(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration);
    ~SSMClient();

    Outcome<Model::SendCommandResult> SendCommand(const Model::SendCommandRequest& request) const;

private:
    std::unique_ptr<AwsWire::Connection> m_connection;
};
} // namespace Aws::SSM
