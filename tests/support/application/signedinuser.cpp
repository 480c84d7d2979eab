#include "support/application/signedinuser.h"

#include "aws/s3handler.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "online/userauthenticator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
std::string LoginAnswer()
{
    std::string login = R"({"user_token": "t", "user_token_expiration": "2999-01-01T00:00:00Z", "admin_id": "admin7")";
    for (const std::string suffix : {"", "_dydb_s3"})
        login += ", \"aws_key_id" + suffix + "\": \"AKID\", \"aws_key_secret" + suffix +
                 "\": \"S\", \"aws_key_expiration" + suffix + "\": \"2999-01-01T00:00:00Z\", \"aws_role_id" + suffix +
                 "\": \"role:id 42" + suffix + "\"";
    return login + "}";
}

HttpReply AcceptUpload(const HttpRequest& request)
{
    if (request.target.ends_with("?uploads"))
        return HttpReply{200, "<InitiateMultipartUploadResult><UploadId>u</UploadId></InitiateMultipartUploadResult>"};
    return HttpReply{200, "", {"ETag: \"e\""}};
}

std::string WithoutQuery(const std::string& target)
{
    return target.substr(0, target.find('?'));
}
} // namespace

SignedInUser::SignedInUser()
    : m_accounts([](const HttpRequest&) { return HttpReply::Json(LoginAnswer()); }, m_authority),
      m_storage(AcceptUpload, m_authority)
{
    ConfigManager::SetStringVariable("accountURL", m_accounts.GetUrl("/account/"));
    ConfigManager::SetStringVariable("httpsCAFile", m_authority.GetTrustFile().string());
    ConfigManager::SetStringVariable("awsS3Endpoint", m_storage.GetUrl());
}

void SignedInUser::SignIn(Core& core)
{
    ASSERT_EQ(core.GetUserAuthenticator()->LogIn({"ada@example.org", "password", false}),
              UserAuthenticator::k_accepted);
    core.GetS3Handler()->SetCredentials();
}

std::vector<std::string> SignedInUser::GetUploadedTargets() const
{
    std::vector<std::string> targets;
    for (const HttpRequest& request : m_storage.GetRequests())
        if (std::ranges::find(targets, WithoutQuery(request.target)) == targets.end())
            targets.push_back(WithoutQuery(request.target));
    return targets;
}

std::string SignedInUser::GetUploadedBytes(const std::string& target) const
{
    std::string bytes;
    for (const HttpRequest& request : m_storage.GetRequests())
        if (WithoutQuery(request.target) == target && request.method == "PUT")
            bytes += request.body;
    return bytes;
}
