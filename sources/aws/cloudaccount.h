#pragma once

#include "aws/awscore.h"
#include "online/backend.h"
#include "online/userauthenticator.h"

#include <memory>
#include <string>

/// What the cloud handlers share: their regions and endpoints, the user id in a role id and the expired-token rule.
namespace CloudAccount
{
inline constexpr const char* k_computeRegion = "us-east-2";
inline constexpr const char* k_storageRegion = "us-east-1";

/// The text after the role id's last colon: all of it without a colon, empty after a final one.
std::string UserIdOf(const std::string& roleId);

/// The region, and the endpoint setting of `service` in place of the cloud's own host.
Aws::Client::ClientConfiguration MakeConfiguration(const char* region, Backend::Service service);

/// The error of an operation asked for without credentials.
Aws::Client::AWSError NoCredentials();

bool IsExpiredToken(const Aws::Client::AWSError& error);

/// Sends once; when the answer is the expired-token error and the account's refresh succeeds, `renew` takes up the
/// refreshed credentials and the request goes once more. Never a second retry.
template <class Send, class Renew>
auto SendRenewingOnce(UserAuthenticator& account, const Send& send, const Renew& renew)
{
    auto outcome = send();
    if (!outcome.IsSuccess() && IsExpiredToken(outcome.GetError()) &&
        account.LogInWithToken() == UserAuthenticator::k_accepted)
    {
        renew();
        outcome = send();
    }
    return outcome;
}

/// `SendRenewingOnce` through a handler's client, which `renew` may replace; without a client it fails at once.
template <class Client, class Call, class Renew>
auto SendThrough(UserAuthenticator& account, const std::shared_ptr<Client>& client, const Call& call,
                 const Renew& renew)
{
    using Outcome = decltype(call(*client));
    if (!client)
        return Outcome(NoCredentials());
    return SendRenewingOnce(
        account, [&] { return call(*client); }, renew);
}
} // namespace CloudAccount
