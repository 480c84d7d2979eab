#pragma once

#include "support/data/fakebackend.h"

#include <string>
#include <vector>

class Core;

/// A user of the stand-in back-end, with the admin id "admin7" and the storage account "id 42_dydb_s3", whose storage
/// takes every upload. Make it before the application signs in.
class SignedInUser
{
public:
    /// Where the user's uploads go, percent-encoded as a request names it.
    static constexpr const char* k_storageFolder = "/tevoran.user.data/admin7/id%2042_dydb_s3/";

    SignedInUser();

    /// Through the application's authenticator, and hands the storage its credentials.
    void SignIn(Core& core);
    /// The objects asked for so far, each once, in the order their first request arrived, without the query.
    std::vector<std::string> GetUploadedTargets() const;
    /// The bytes that the storage keeps for that object, whole once its upload has ended.
    std::string GetUploadedBytes(const std::string& target) const;

private:
    FakeBackend m_backend;
};
