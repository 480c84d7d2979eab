#include "aws/s3client.h"

#include "aws/wire.h"

#include <pugixml.hpp>

namespace Aws::S3
{
namespace
{
constexpr const char* k_service = "s3";

Model::ListObjectsResult ParseListing(const pugi::xml_document& answer)
{
    Model::ListObjectsResult result;
    const pugi::xml_node root = answer.child("ListBucketResult");
    for (const pugi::xml_node object : root.children("Contents"))
        result.contents.push_back({object.child("Key").text().as_string(), object.child("Size").text().as_ullong()});
    result.isTruncated = root.child("IsTruncated").text().as_bool();
    return result;
}
} // namespace

AwsWire::Request ObjectRequest(const std::string& method, const std::string& bucket, const std::string& key)
{
    AwsWire::Request request;
    request.method = method;
    request.path = "/" + AwsWire::UriEncode(bucket) + "/" + AwsWire::EncodeKey(key);
    return request;
}

S3Client::S3Client(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration)
    : m_connection(std::make_unique<AwsWire::Connection>(credentials, configuration, k_service))
{
}

S3Client::~S3Client() = default;

Outcome<Model::ListObjectsResult> S3Client::ListObjects(const Model::ListObjectsRequest& request) const
{
    AwsWire::Request call;
    call.path = "/" + AwsWire::UriEncode(request.bucket);
    call.query = {{"prefix", request.prefix}};
    const AwsWire::Response response = m_connection->Send(std::move(call));
    if (!response.IsSuccess())
        return AwsWire::ErrorOf(response);
    pugi::xml_document answer;
    if (!answer.load_buffer(response.body.data(), response.body.size()) || !answer.child("ListBucketResult"))
        return Client::AWSError("MalformedAnswer", "the listing is not XML", response.status, true);
    return ParseListing(answer);
}

Outcome<NoResult> S3Client::DeleteObject(const Model::DeleteObjectRequest& request) const
{
    const AwsWire::Response response = m_connection->Send(ObjectRequest("DELETE", request.bucket, request.key));
    if (!response.IsSuccess())
        return AwsWire::ErrorOf(response);
    return NoResult{};
}
} // namespace Aws::S3
