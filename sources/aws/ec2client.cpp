#include "aws/ec2client.h"

#include "aws/wire.h"

#include <pugixml.hpp>

#include <optional>

namespace Aws::EC2
{
namespace
{
constexpr const char* k_service = "ec2";
constexpr const char* k_apiVersion = "2016-11-15";

using Parameters = std::vector<std::pair<std::string, std::string>>;

/// A form-encoded action, as the query protocol posts it.
AwsWire::Request ActionRequest(const std::string& action, const Parameters& parameters)
{
    AwsWire::Request request;
    request.method = "POST";
    request.headers["content-type"] = "application/x-www-form-urlencoded; charset=utf-8";
    request.body = "Action=" + action + "&Version=" + k_apiVersion;
    for (const auto& [name, value] : parameters)
        request.body += "&" + AwsWire::UriEncode(name) + "=" + AwsWire::UriEncode(value);
    return request;
}

Parameters InstanceIdParameters(const std::vector<std::string>& ids)
{
    Parameters parameters;
    for (size_t i = 0; i < ids.size(); ++i)
        parameters.emplace_back("InstanceId." + std::to_string(i + 1), ids[i]);
    return parameters;
}

Model::DescribeInstancesResult ParseInstances(const pugi::xml_document& answer)
{
    Model::DescribeInstancesResult result;
    const pugi::xml_node root = answer.document_element();
    for (const pugi::xml_node reservation : root.child("reservationSet").children("item"))
    {
        Model::Reservation& parsed = result.reservations.emplace_back();
        for (const pugi::xml_node instance : reservation.child("instancesSet").children("item"))
            parsed.instances.push_back({instance.child("instanceId").text().as_string(),
                                        {instance.child("instanceState").child("name").text().as_string()}});
    }
    result.nextToken = root.child("nextToken").text().as_string();
    return result;
}

/// The error of an answer that failed or that is not XML; none when `answer` holds its document. An empty answer is
/// an empty document.
std::optional<Client::AWSError> ReadAnswer(const AwsWire::Response& response, pugi::xml_document& answer)
{
    if (!response.IsSuccess())
        return AwsWire::ErrorOf(response);
    if (!response.body.empty() && !answer.load_buffer(response.body.data(), response.body.size()))
        return Client::AWSError("MalformedAnswer", "the answer is not XML", response.status, true);
    return std::nullopt;
}

Outcome<NoResult> Acknowledgement(const AwsWire::Response& response)
{
    pugi::xml_document answer;
    if (std::optional<Client::AWSError> error = ReadAnswer(response, answer))
        return *error;
    return NoResult{};
}
} // namespace

EC2Client::EC2Client(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration)
    : m_connection(std::make_unique<AwsWire::Connection>(credentials, configuration, k_service))
{
}

EC2Client::~EC2Client() = default;

Outcome<Model::DescribeInstancesResult> EC2Client::DescribeInstances(
    const Model::DescribeInstancesRequest& request) const
{
    Parameters parameters;
    for (size_t f = 0; f < request.filters.size(); ++f)
    {
        const std::string filter = "Filter." + std::to_string(f + 1);
        parameters.emplace_back(filter + ".Name", request.filters[f].name);
        for (size_t v = 0; v < request.filters[f].values.size(); ++v)
            parameters.emplace_back(filter + ".Value." + std::to_string(v + 1), request.filters[f].values[v]);
    }
    const AwsWire::Response response = m_connection->Send(ActionRequest("DescribeInstances", parameters));
    pugi::xml_document answer;
    if (std::optional<Client::AWSError> error = ReadAnswer(response, answer))
        return *error;
    return ParseInstances(answer);
}

Outcome<NoResult> EC2Client::StartInstances(const Model::StartInstancesRequest& request) const
{
    return Acknowledgement(
        m_connection->Send(ActionRequest("StartInstances", InstanceIdParameters(request.instanceIds))));
}

Outcome<NoResult> EC2Client::StopInstances(const Model::StopInstancesRequest& request) const
{
    return Acknowledgement(
        m_connection->Send(ActionRequest("StopInstances", InstanceIdParameters(request.instanceIds))));
}
} // namespace Aws::EC2
