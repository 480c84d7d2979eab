/*
 * Directs the application's account and storage addresses to a fake back-end, signs in there, and
 * reads the uploads back from what that back-end recorded. Construction sets the addresses, so it
 * comes before `SignIn`. Both queries go through the journal anew at each call and know an object
 * by the same shortened target.
 */
#include "support/application/signedinuser.h"

#include "aws/s3handler.h"
#include "core.h"
#include "online/userauthenticator.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr const char* k_storageService = "storage";

/// The object a storage request names: its path below the storage's own word, without the query.
std::string ObjectTarget(const Json::Value& request)
{
    const std::string target = request["target"].asString();
    const std::string prefix = std::string("/") + k_storageService;
    // For "/storage/a/b?x=1" the prefix takes 8 characters and the query starts at 12, which
    // leaves the 4 of "/a/b". Without a query, `npos` less 8 is still longer than the string, so
    // the rest is kept.
    return target.substr(prefix.size(), target.find('?') - prefix.size());
}

std::vector<Json::Value> StorageRequests(const FakeBackend& backend)
{
    std::vector<Json::Value> requests;
    for (const Json::Value& request : backend.Journal())
        if (request["service"].asString() == k_storageService)
            requests.push_back(request);
    return requests;
}
} // namespace

SignedInUser::SignedInUser()
{
    m_backend.PointAt("accountURL", "account");
    m_backend.PointAt("awsS3Endpoint", k_storageService);
}

void SignedInUser::SignIn(Core& core)
{
    ASSERT_EQ(core.GetUserAuthenticator()->LogIn({"ada@example.org", "password", false}),
              UserAuthenticator::k_accepted);
    // A failed assertion returns before this line, so credentials are set only after an accepted
    // login.
    core.GetS3Handler()->SetCredentials();
}

std::vector<std::string> SignedInUser::GetUploadedTargets() const
{
    std::vector<std::string> targets;
    // An object sent in several requests is listed once, at its first.
    for (const Json::Value& request : StorageRequests(m_backend))
        if (std::ranges::find(targets, ObjectTarget(request)) == targets.end())
            targets.push_back(ObjectTarget(request));
    return targets;
}

std::string SignedInUser::GetUploadedBytes(const std::string& target) const
{
    for (const Json::Value& request : StorageRequests(m_backend))
        if (ObjectTarget(request) == target)
        {
            boost::filesystem::path path = m_backend.GetStorageFolder();
            for (const Json::Value& word : request["words"])
                path /= word.asString();
            // The first matching request gives the path. A file that cannot be read yields an
            // empty string, as does a target never requested.
            return ZR::ReadWholeFile(path).value_or("");
        }
    return {};
}
