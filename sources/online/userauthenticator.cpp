#include "online/userauthenticator.h"

#include "common/base64.h"
#include "common/csharpcallback.h"
#include "online/backend.h"
#include "online/http/service.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrserialisation.h"
#include "zrframework/zrstrings.h"

#include <json/value.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace
{
using Record = UserAuthenticator::UserCredentials;
using Credentials = UserAuthenticator::AWSCredentials;

constexpr const char* k_cacheFile = "UserAuth_1_8_0.bin";
constexpr int32_t k_forgottenVersion = 0;
constexpr const char* k_acceptHeader = "application/vnd.api+json";

fs::path GetCachePath() { return ZR::FileSystem::GetAbsolutePath(k_cacheFile, ZR::Location::ProgramData); }

/// The cache's order, which is not the record's: the admin id comes after the role.
void SerialiseCache(ZRSerialisation::Serialiser& s, Record& r)
{
    s(r.version, r.email, r.userToken, r.userTokenExpiration);
    for (Credentials* set : {&r.ec2_ssm_creds, &r.dydb_s3_creds})
        s(set->awsTokenID, set->awsTokenSecret, set->awsTokenExpiration, set->awsSessionToken, set->awsRoleID);
    s(r.firstName, r.lastName, r.role, r.adminID, r.rememberMe);
}

/// The remembered login, or nothing. A damaged cache is removed, and the user starts logged out.
std::optional<Record> ReadCache()
{
    const fs::path path = GetCachePath();
    if (!ZR::FileSystem::IsFile(path, ZR::Location::ProgramData))
        return std::nullopt;

    boost::system::error_code ignored;
    ZR::MakePrivate(path);
    try
    {
        Record record;
        ZRSerialisation::Serialiser reader(ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ),
                                           ZRSerialisation::Serialiser::Reading);
        SerialiseCache(reader, record);
        return record;
    }
    catch (const std::exception& error)
    {
        QZWARNING("The remembered login is damaged and has been removed: %s", error.what());
        fs::remove(path, ignored);
        return std::nullopt;
    }
}

void WriteCache(Record record)
{
    ZR::ReplacePrivateFile(GetCachePath(), [&](ZR::FileHandle& file) {
        ZRSerialisation::Serialiser writer(file, ZRSerialisation::Serialiser::Writing);
        SerialiseCache(writer, record);
        return true;
    });
}

void DeleteCache()
{
    boost::system::error_code ignored;
    fs::remove(GetCachePath(), ignored);
}

/// Whether a "%d-%d-%dT%d:%d:%d" time in UTC has passed. One that cannot be read has.
bool HasExpired(const std::string& text)
{
    std::tm expiry{};
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &expiry.tm_year, &expiry.tm_mon, &expiry.tm_mday,
                    &expiry.tm_hour, &expiry.tm_min, &expiry.tm_sec) != 6)
        return true;
    expiry.tm_year -= 1900;
    expiry.tm_mon -= 1;
    const std::time_t when = timegm(&expiry);
    return when == -1 || std::time(nullptr) - when >= 0;
}

/// A member of the answer as text; a missing or wrong-typed one reads as empty.
std::string ReadText(const Json::Value& answer, const char* name)
{
    const Json::Value& member = answer[name];
    return member.isString() ? member.asString() : std::string();
}

/// The answer's members of one credential set, in the order of its fields.
using CredentialMembers = std::array<const char*, 5>;
constexpr CredentialMembers k_computeMembers = {"aws_key_id", "aws_key_secret", "aws_key_expiration",
                                                "aws_session_token", "aws_role_id"};
constexpr CredentialMembers k_storageMembers = {"aws_key_id_dydb_s3", "aws_key_secret_dydb_s3",
                                                "aws_key_expiration_dydb_s3", "aws_session_token_dydb_s3",
                                                "aws_role_id_dydb_s3"};

void ReadCredentials(const Json::Value& answer, const CredentialMembers& members, Credentials& set)
{
    set = {ReadText(answer, members[0]), ReadText(answer, members[1]), ReadText(answer, members[2]),
           ReadText(answer, members[3]), ReadText(answer, members[4])};
}

/// The text after the last colon, or all of it.
std::string AfterLastColon(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

std::string Escape(const std::string& part)
{
    std::string escaped;
    WebUtils::UrlEncode(part, escaped);
    return escaped;
}

/// The account address, if it is safe to send a password or a token to.
std::string GetAccountAddress()
{
    const std::string address = Backend::GetAddress(Backend::Service::Accounts);
    if (!address.empty() && !Backend::IsEncrypted(address))
    {
        QZERROR("The account address is not https, so no login is sent.");
        return {};
    }
    return address;
}
} // namespace

UserAuthenticator::UserAuthenticator()
{
    const std::optional<Record> remembered = ReadCache();
    if (!remembered)
        return;
    m_record = *remembered;
    if (HasExpired(m_record.ec2_ssm_creds.awsTokenExpiration) || HasExpired(m_record.dydb_s3_creds.awsTokenExpiration))
        LogInWithToken();
}

UserAuthenticator::~UserAuthenticator() = default;

int UserAuthenticator::LogIn(const LoginFields& fields)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_record.email = fields.email;
        m_record.rememberMe = fields.rememberMe;
    }
    const std::string pair = fields.email + ":" + fields.password;
    std::string encoded = Base64Encode(pair.data(), static_cast<int>(pair.size()));
    for (char& c : encoded)
        c = c == '/' ? '_' : c == '+' ? '-' : c;

    const std::string base = GetAccountAddress();
    return Ask(base.empty() ? base : JoinUrlPath(base, Backend::Path::k_login, encoded), Update::Profile);
}

int UserAuthenticator::LogInWithToken()
{
    std::string token, id;
    {
        const std::scoped_lock lock(m_mutex);
        if (HasExpired(m_record.userTokenExpiration))
        {
            m_record = Record{};
            m_record.version = k_forgottenVersion;
            DeleteCache();
            return k_tokenExpired;
        }
        token = m_record.userToken;
        id = AfterLastColon(m_record.ec2_ssm_creds.awsRoleID);
    }
    const std::string base = GetAccountAddress();
    return Ask(base.empty() ? base : JoinUrlPath(base, Backend::Path::k_loginWithToken, Escape(token), Escape(id)),
               Update::CredentialsOnly);
}

int UserAuthenticator::LogInWithToken(const std::string& userToken, const std::string& userID)
{
    const std::string base = GetAccountAddress();
    const int result =
        Ask(base.empty() ? base : JoinUrlPath(base, Backend::Path::k_loginWithToken, Escape(userToken), Escape(userID)),
            Update::Profile);

    CSharpCallback* callback = nullptr;
    {
        const std::scoped_lock lock(m_mutex);
        callback = m_loginStatusCallback;
    }
    if (result == k_accepted && callback)
        callback->PerformVoidCallback();
    return result;
}

int UserAuthenticator::Ask(const std::string& url, Update update)
{
    int result = k_noAnswer;
    if (!url.empty())
    {
        WebUtils::UrlRequest request;
        request.SetMethod(WebUtils::UrlRequest::POST);
        request.SetUrl(url);
        request.AddHeader("Accept", k_acceptHeader);
        const Json::Value answer = WebUtils::Service::GetInstance().Fetch(request)->GetJson();

        const std::scoped_lock lock(m_mutex);
        if (answer.isObject() && !ReadText(answer, "user_token").empty())
        {
            if (update == Update::Profile)
            {
                m_record.userToken = ReadText(answer, "user_token");
                m_record.userTokenExpiration = ReadText(answer, "user_token_expiration");
                m_record.firstName = ReadText(answer, "first_name");
                m_record.lastName = ReadText(answer, "last_name");
                m_record.role = ReadText(answer, "user_role");
                m_record.email = ReadText(answer, "user_email");
            }
            ReadCredentials(answer, k_computeMembers, m_record.ec2_ssm_creds);
            ReadCredentials(answer, k_storageMembers, m_record.dydb_s3_creds);
            m_record.adminID = ReadText(answer, "admin_id");
            result = k_accepted;
        }
        else if (!answer.empty())
            result = k_refused;
    }

    // A refresh that found nobody to ask keeps the remembered login for the next start.
    const std::scoped_lock lock(m_mutex);
    if (result == k_accepted && m_record.rememberMe)
        WriteCache(m_record);
    else if (result != k_noAnswer || update == Update::Profile)
        DeleteCache();
    return result;
}

int UserAuthenticator::LogOut()
{
    const std::scoped_lock lock(m_mutex);
    m_record = Record{};
    m_record.version = k_forgottenVersion;
    DeleteCache();
    return 0;
}

bool UserAuthenticator::IsLoggedIn() const { return !GetUserToken().empty(); }

void UserAuthenticator::SetLoginStatusBarCallback(CSharpCallback* callback)
{
    const std::scoped_lock lock(m_mutex);
    m_loginStatusCallback = callback;
}

std::string UserAuthenticator::Get(std::string UserCredentials::*field) const
{
    const std::scoped_lock lock(m_mutex);
    return m_record.*field;
}

std::string UserAuthenticator::Get(AWSCredentials UserCredentials::*set, std::string AWSCredentials::*field) const
{
    const std::scoped_lock lock(m_mutex);
    return m_record.*set.*field;
}

// clang-format off
std::string UserAuthenticator::GetEmail() const { return Get(&Record::email); }
std::string UserAuthenticator::GetUserToken() const { return Get(&Record::userToken); }
std::string UserAuthenticator::GetFirstName() const { return Get(&Record::firstName); }
std::string UserAuthenticator::GetLastName() const { return Get(&Record::lastName); }
std::string UserAuthenticator::GetAdminID() const { return Get(&Record::adminID); }

std::string UserAuthenticator::GetAwsTokenID() const { return Get(&Record::ec2_ssm_creds, &Credentials::awsTokenID); }
std::string UserAuthenticator::GetAwsTokenSecret() const { return Get(&Record::ec2_ssm_creds, &Credentials::awsTokenSecret); }
std::string UserAuthenticator::GetAwsTokenExpiration() const { return Get(&Record::ec2_ssm_creds, &Credentials::awsTokenExpiration); }
std::string UserAuthenticator::GetAwsSessionToken() const { return Get(&Record::ec2_ssm_creds, &Credentials::awsSessionToken); }
std::string UserAuthenticator::GetAwsRoleID() const { return Get(&Record::ec2_ssm_creds, &Credentials::awsRoleID); }

std::string UserAuthenticator::GetAwsTokenID_DYDB_S3() const { return Get(&Record::dydb_s3_creds, &Credentials::awsTokenID); }
std::string UserAuthenticator::GetAwsTokenSecret_DYDB_S3() const { return Get(&Record::dydb_s3_creds, &Credentials::awsTokenSecret); }
std::string UserAuthenticator::GetAwsTokenExpiration_DYDB_S3() const { return Get(&Record::dydb_s3_creds, &Credentials::awsTokenExpiration); }
std::string UserAuthenticator::GetAwsSessionToken_DYDB_S3() const { return Get(&Record::dydb_s3_creds, &Credentials::awsSessionToken); }
std::string UserAuthenticator::GetAwsRoleID_DYDB_S3() const { return Get(&Record::dydb_s3_creds, &Credentials::awsRoleID); }
// clang-format on
