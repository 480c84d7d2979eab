#pragma once

#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <string>

class S3Handler;
class UserAuthenticator;

/// Where the user's files go: their cloud storage and account, as `Core` lends them. Uploads are made while the user
/// is signed in and the headset binds itself.
struct UploadServices
{
    S3Handler* storage = nullptr;
    const UserAuthenticator* account = nullptr;
    bool headsetBindsItself = false;
};

/// What the user saves also goes to their cloud storage, while they are signed in and the headset binds itself. The
/// storage key is the admin id if there is one, the account and the file's name, "/" between them.
namespace UserUploads
{
/// Blocks a worker until the file at `path` within `location` has been written, then queues its upload as `name`.
/// Gives up after 30 s without the file.
void Upload(const UploadServices& uploads, const std::string& path, ZR::Location::Type location,
            const std::string& name);
/// The same on a worker of the task manager; from the frame thread.
void UploadInBackground(const UploadServices& uploads, const std::string& path, ZR::Location::Type location,
                        const std::string& name);
} // namespace UserUploads
