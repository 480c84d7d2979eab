#include "aws/ssmclient.h"

#include "aws/wire.h"
#include "online/http/urlresponse.h"

#include <json/json.h>

namespace Aws::SSM
{
namespace
{
constexpr const char* k_service = "ssm";
constexpr const char* k_target = "AmazonSSM.SendCommand";

Json::Value TextList(const std::vector<std::string>& texts)
{
    Json::Value list(Json::arrayValue);
    for (const std::string& text : texts)
        list.append(text);
    return list;
}

std::string Serialise(const Model::SendCommandRequest& request)
{
    Json::Value body(Json::objectValue);
    body["InstanceIds"] = TextList(request.instanceIds);
    body["DocumentName"] = request.documentName;
    if (!request.parameters.empty())
    {
        Json::Value& parameters = body["Parameters"] = Json::Value(Json::objectValue);
        for (const auto& [name, values] : request.parameters)
            parameters[name] = TextList(values);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, body);
}
} // namespace

SSMClient::SSMClient(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration)
    : m_connection(std::make_unique<AwsWire::Connection>(credentials, configuration, k_service))
{
}

SSMClient::~SSMClient() = default;

Outcome<Model::SendCommandResult> SSMClient::SendCommand(const Model::SendCommandRequest& request) const
{
    AwsWire::Request call;
    call.method = "POST";
    call.headers["content-type"] = "application/x-amz-json-1.1";
    call.headers["x-amz-target"] = k_target;
    call.body = Serialise(request);
    const AwsWire::Response response = m_connection->Send(std::move(call));
    if (!response.IsSuccess())
        return AwsWire::ErrorOf(response);

    Model::SendCommandResult result;
    Json::Value answer;
    if (!response.body.empty() && !WebUtils::ParseJson(response.body, answer))
        return Client::AWSError("MalformedAnswer", "the answer is not JSON", response.status, true);
    if (answer.isObject() && answer["Command"].isObject() && answer["Command"]["CommandId"].isString())
        result.commandId = answer["Command"]["CommandId"].asString();
    return result;
}
} // namespace Aws::SSM
