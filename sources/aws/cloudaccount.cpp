#include "aws/cloudaccount.h"

namespace CloudAccount
{
namespace
{
constexpr const char* k_expiredToken = "ExpiredToken";
} // namespace

std::string UserIdOf(const std::string& roleId) { return roleId.substr(roleId.rfind(':') + 1); }

Aws::Client::ClientConfiguration MakeConfiguration(const char* region, Backend::Service service)
{
    Aws::Client::ClientConfiguration configuration;
    configuration.region = region;
    configuration.endpointOverride = Backend::GetAddress(service);
    return configuration;
}

Aws::Client::AWSError NoCredentials() { return {"NoCredentials", "no cloud credentials have been set", 0, false}; }

bool IsExpiredToken(const Aws::Client::AWSError& error) { return error.GetExceptionName() == k_expiredToken; }
} // namespace CloudAccount
