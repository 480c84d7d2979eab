#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class CSharpCallback;

/// The version of a new account record.
constexpr int32_t k_UserCredentialVersion = 1;

/// The user's account on the back-end: the login, the profile and two sets of temporary cloud credentials, which it
/// renews with the user token once they expire. A user who asked to be remembered is kept, logins and all, in
/// "UserAuth_1_8_0.bin" under ProgramData, readable by that user alone.
///
/// Any thread may call it. Logins block their caller until the back-end has answered or the HTTP service has given
/// up; they report only through their result. Passwords travel only to an https account address.
class UserAuthenticator
{
public:
    struct AWSCredentials
    {
        std::string awsTokenID;
        std::string awsTokenSecret;
        /// UTC, as "2024-03-07T09:05:01" with anything after the seconds ignored.
        std::string awsTokenExpiration;
        std::string awsSessionToken;
        /// The user's id is the text after its last colon.
        std::string awsRoleID;
    };

    struct UserCredentials
    {
        /// 1 in a new record, 0 in one left by a logout.
        int32_t version = k_UserCredentialVersion;
        std::string email;
        /// The user is logged in while it is not empty.
        std::string userToken;
        std::string userTokenExpiration;
        /// For the cloud machines and for cloud storage.
        AWSCredentials ec2_ssm_creds;
        AWSCredentials dydb_s3_creds;
        std::string adminID;
        std::string firstName;
        std::string lastName;
        std::string role;
        bool rememberMe = false;
    };

    struct LoginFields
    {
        std::string email;
        std::string password;
        bool rememberMe = false;
    };

    enum Result : int32_t
    {
        k_accepted = 0,
        /// The refresh found the user token expired and logged the user out without asking.
        k_tokenExpired = 1,
        /// The back-end answered without a user token.
        k_refused = 2,
        /// No usable answer, or no https account address to ask.
        k_noAnswer = 5
    };

    /// Reads the remembered login, if any, and renews its cloud credentials if either set has expired.
    UserAuthenticator();
    ~UserAuthenticator();

    int LogIn(const LoginFields& fields);
    /// The refresh: renews both credential sets with the held user token, or logs out if that has expired.
    int LogInWithToken();
    /// A login with a token from elsewhere, which also takes the profile; calls the login-status callback on success.
    int LogInWithToken(const std::string& userToken, const std::string& userID);
    /// Always 0.
    int LogOut();
    bool IsLoggedIn() const;

    /// Not owned; called after each successful login with a token.
    void SetLoginStatusBarCallback(CSharpCallback* callback);

    std::string GetEmail() const;
    std::string GetUserToken() const;
    std::string GetFirstName() const;
    std::string GetLastName() const;
    std::string GetAdminID() const;

    std::string GetAwsTokenID() const;
    std::string GetAwsTokenSecret() const;
    std::string GetAwsTokenExpiration() const;
    std::string GetAwsSessionToken() const;
    std::string GetAwsRoleID() const;

    std::string GetAwsTokenID_DYDB_S3() const;
    std::string GetAwsTokenSecret_DYDB_S3() const;
    std::string GetAwsTokenExpiration_DYDB_S3() const;
    std::string GetAwsSessionToken_DYDB_S3() const;
    std::string GetAwsRoleID_DYDB_S3() const;

private:
    enum class Update
    {
        CredentialsOnly,
        Profile
    };

    int Ask(const std::string& url, Update update);
    std::string Get(std::string UserCredentials::*field) const;
    std::string Get(AWSCredentials UserCredentials::*set, std::string AWSCredentials::*field) const;
    void Forget();

    mutable std::mutex m_mutex;
    UserCredentials m_record;
    CSharpCallback* m_loginStatusCallback = nullptr;
};
