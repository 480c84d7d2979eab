/*
 * Sends saved files to cloud storage once they exist on disk. Both entry points first check that
 * uploading applies at all, then share one routine that polls for the file, builds the storage key
 * and queues the upload. One runs that routine on the calling thread, the other pushes it to the
 * task manager.
 */
#include "application/useruploads.h"

#include "aws/s3handler.h"
#include "online/userauthenticator.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"

#include <chrono>
#include <thread>

namespace UserUploads
{
namespace
{
constexpr std::chrono::milliseconds k_fileWaitStep{100};
constexpr int k_fileWaitSteps = 300;

bool IsUploading(const UploadServices& uploads)
{
    // The pointers are tested first, so services without storage or account simply mean that
    // nothing is uploaded.
    return uploads.account && uploads.storage && uploads.account->IsLoggedIn() && uploads.headsetBindsItself;
}

/// For a file that is written in the background.
bool WaitForFile(const std::string& path, ZR::Location::Type location)
{
    for (int step = 0; step < k_fileWaitSteps; ++step)
    {
        // Tested before the first sleep, so a file that is already there costs no delay. An empty
        // file counts as not yet written.
        if (ZR::FileSystem::IsNonEmptyFile(path, location))
            return true;
        std::this_thread::sleep_for(k_fileWaitStep);
    }
    return false;
}

void UploadWhenWritten(const UploadServices& uploads, const std::string& path, ZR::Location::Type location,
                       const std::string& name)
{
    if (!WaitForFile(path, location))
    {
        QZWARNING("The file %s was not uploaded: it was never written.", path.c_str());
        return;
    }
    S3Handler& storage = *uploads.storage;
    const std::string admin = uploads.account->GetAdminID();
    // Admin "a1", account "u7" and name "memo.mp3" give "a1/u7/memo.mp3"; without an admin the key
    // is "u7/memo.mp3", with no leading slash.
    storage.AddUploadTask(ZR::FileSystem::GetAbsolutePath(path, location),
                          (admin.empty() ? "" : admin + "/") + storage.GetAccountID() + "/" + name);
}
} // namespace

void Upload(const UploadServices& uploads, const std::string& path, ZR::Location::Type location,
            const std::string& name)
{
    if (IsUploading(uploads))
        UploadWhenWritten(uploads, path, location, name);
}

void UploadInBackground(const UploadServices& uploads, const std::string& path, ZR::Location::Type location,
                        const std::string& name)
{
    if (IsUploading(uploads))
        TaskManager::GetInstance().PushTask(
            [uploads, path, location, name] { UploadWhenWritten(uploads, path, location, name); });
}
} // namespace UserUploads
