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

/// A compute handler's client, signed with the account's compute credentials: made by `Renew`, made again when the
/// service reports the token expired, and dropped by `Clear`. `Client` need be complete only where the members are
/// used. Used from one thread.
template <class Client>
class ComputeClient
{
public:
    /// `account` is borrowed and must outlive this.
    ComputeClient(UserAuthenticator* account, Backend::Service endpoint) : m_account(account), m_endpoint(endpoint) {}

    void Renew()
    {
        m_credentials = {m_account->GetAwsTokenID(), m_account->GetAwsTokenSecret(), m_account->GetAwsSessionToken()};
        m_userId = UserIdOf(m_account->GetAwsRoleID());
        m_client = std::make_shared<Client>(m_credentials, MakeConfiguration(k_computeRegion, m_endpoint));
    }

    /// Forgets the credentials and the client, so that nothing more goes out signed as the last user.
    void Clear()
    {
        m_credentials = {};
        m_userId.clear();
        m_client.reset();
    }

    /// Of the account's role; empty without credentials.
    const std::string& GetUserId() const { return m_userId; }

    /// `call(client)` through `SendThrough`, renewing this client if need be.
    template <class Call>
    auto Send(const Call& call)
    {
        return SendThrough(*m_account, m_client, call, [this] { Renew(); });
    }

private:
    UserAuthenticator* m_account;
    Backend::Service m_endpoint;
    Aws::Auth::AWSCredentials m_credentials;
    std::shared_ptr<Client> m_client;
    std::string m_userId;
};
} // namespace CloudAccount
