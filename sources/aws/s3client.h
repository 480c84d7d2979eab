#pragma once

#include "aws/awscore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AwsWire
{
class Connection;
struct Request;
} // namespace AwsWire

namespace Aws::S3
{
namespace Model
{
struct ListObjectsRequest
{
    std::string bucket;
    std::string prefix;
};

struct Object
{
    std::string key;
    uint64_t size = 0;
};

/// One page of the listing; a truncated one is not continued.
struct ListObjectsResult
{
    std::vector<Object> contents;
    bool isTruncated = false;
};

struct DeleteObjectRequest
{
    std::string bucket;
    std::string key;
};
} // namespace Model

/// The storage service, over REST with path-style addresses (the bucket is the first segment of the path, since a
/// dotted bucket name defeats the certificate's wildcard). Keys are encoded per segment, once, and sent as they are.
/// Each call blocks until the answer. Thread-safe.
class S3Client
{
public:
    S3Client(const Auth::AWSCredentials& credentials, const Client::ClientConfiguration& configuration);
    ~S3Client();

    Outcome<Model::ListObjectsResult> ListObjects(const Model::ListObjectsRequest& request) const;
    Outcome<NoResult> DeleteObject(const Model::DeleteObjectRequest& request) const;

    /// For the transfer manager, which sends several requests of one object side by side.
    const AwsWire::Connection& GetConnection() const { return *m_connection; }

private:
    std::unique_ptr<AwsWire::Connection> m_connection;
};

/// A request for one object of a bucket, unsigned.
AwsWire::Request ObjectRequest(const std::string& method, const std::string& bucket, const std::string& key);
} // namespace Aws::S3
