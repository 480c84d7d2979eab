#pragma once

#include "online/userauthenticator.h"
#include "support/data/loopbackserver.h"
#include "support/data/testauthority.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// The cloud's storage on a loopback HTTPS port: a bucket in memory with multipart uploads and ranged reads, and every
/// request kept. `interject` may answer a request first.
class FakeCloud
{
public:
    using Interjection = std::function<std::optional<HttpReply>(const HttpRequest&)>;

    explicit FakeCloud(const TestAuthority& authority);

    std::string GetUrl() const { return m_server.GetUrl(); }
    std::vector<HttpRequest> GetRequests() const { return m_server.GetRequests(); }
    /// "METHOD target" of each request, in order.
    std::vector<std::string> Targets() const;

    void Put(const std::string& key, std::string bytes);
    std::optional<std::string> Get(const std::string& key) const;
    size_t OpenUploadCount() const;

    void Interject(Interjection interjection);

    /// A request that should be what botocore makes of an operation with these parameters.
    struct Expected
    {
        size_t index;
        std::string service;
        std::string operation;
        /// JSON, as botocore's parameters.
        std::string params;
    };

    /// Recomputes every request's signature with botocore and compares the expected ones with its serialisation;
    /// true if all are right.
    bool RequestsAreRight(const std::map<std::string, std::pair<std::string, std::string>>& secrets,
                          const std::vector<Expected>& expected) const;

private:
    HttpReply Answer(const HttpRequest& request);
    HttpReply AnswerStorage(const HttpRequest& request);

    mutable std::mutex m_mutex;
    Interjection m_interjection;
    std::map<std::string, std::string> m_objects;
    std::map<std::string, std::map<int, std::string>> m_uploads;
    int m_nextUpload = 1;
    LoopbackServer m_server;
};

/// The service's answer for an error.
HttpReply XmlError(int status, const std::string& code, const std::string& message = "refused");

/// Settings pointing the account and the storage at loopback, the HTTP service running, and a logged-in account whose
/// credentials come from a loopback back-end (key ids "AKID" and "AKID_dydb_s3", roles ending in ":id 42" and ":id
/// 42_dydb_s3").
class CloudTest : public testing::Test
{
protected:
    CloudTest();
    ~CloudTest() override;

    /// Makes the back-end's next logins answer with credentials whose texts begin with `prefix`.
    void AnswerLoginsWith(const std::string& prefix, bool isAccepted = true);
    std::string Log() const;
    void ExpectRequestsRight(const std::vector<FakeCloud::Expected>& expected = {}) const;

    TestAuthority m_authority;
    FakeCloud m_cloud{m_authority};
    std::unique_ptr<UserAuthenticator> m_account;

private:
    mutable std::mutex m_mutex;
    HttpReply m_loginReply;
    LoopbackServer m_backend;
};
