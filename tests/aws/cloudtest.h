#pragma once

#include "online/userauthenticator.h"
#include "support/data/fakebackend.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

/// An accepted login whose cloud credentials begin with `prefix`: key ids `prefix` + "AKID" and "AKID_dydb_s3", and
/// roles ending in ":id 42" and ":id 42_dydb_s3".
std::string LoginAnswer(const std::string& prefix);

/// Signed in at the stand-in back-end of tests/support/services, whose cloud machines, commands and storage check each
/// signed request with botocore. Every test ends by checking that each was signed as botocore signs it and is
/// botocore's serialisation of its call.
class CloudTest : public testing::Test
{
protected:
    CloudTest();
    ~CloudTest() override;
    void TearDown() override;

    /// Logs in again, with the answer that the account service gives now.
    void SignIn();
    /// The signed requests that reached the cloud, oldest first.
    std::vector<Json::Value> CloudRequests() const;
    std::string Log() const;
    /// How often `text` was logged.
    size_t LogCount(const std::string& text) const;

    FakeBackend m_backend;
    std::unique_ptr<UserAuthenticator> m_account;
};
