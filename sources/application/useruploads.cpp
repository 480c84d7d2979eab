#include "application/useruploads.h"

#include "aws/s3handler.h"
#include "core.h"
#include "online/userauthenticator.h"
#include "taskmanager/taskmanager.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrlog.h"

#include <chrono>
#include <thread>

namespace UserUploads
{
namespace
{
constexpr std::chrono::milliseconds k_fileWaitStep{100};
constexpr int k_fileWaitSteps = 300;

bool IsUploading(Core& core)
{
    const UserAuthenticator* account = core.GetUserAuthenticator();
    return account && core.GetS3Handler() && account->IsLoggedIn() && core.GetVRSelector()->GetAutoBindSteamVR();
}

/// For a file that is written in the background.
bool WaitForFile(const std::string& path, ZR::Location::Type location)
{
    for (int step = 0; step < k_fileWaitSteps; ++step)
    {
        if (ZR::FileSystem::IsNonEmptyFile(path, location))
            return true;
        std::this_thread::sleep_for(k_fileWaitStep);
    }
    return false;
}

void UploadWhenWritten(Core& core, const std::string& path, ZR::Location::Type location, const std::string& name)
{
    if (!WaitForFile(path, location))
    {
        QZWARNING("The file %s was not uploaded: it was never written.", path.c_str());
        return;
    }
    S3Handler& storage = *core.GetS3Handler();
    const std::string admin = core.GetUserAuthenticator()->GetAdminID();
    storage.AddUploadTask(ZR::FileSystem::GetAbsolutePath(path, location),
                          (admin.empty() ? "" : admin + "/") + storage.GetAccountID() + "/" + name);
}
} // namespace

void Upload(Core& core, const std::string& path, ZR::Location::Type location, const std::string& name)
{
    if (IsUploading(core))
        UploadWhenWritten(core, path, location, name);
}

void UploadInBackground(Core& core, const std::string& path, ZR::Location::Type location, const std::string& name)
{
    if (IsUploading(core))
        TaskManager::GetInstance().PushTask(
            [&core, path, location, name] { UploadWhenWritten(core, path, location, name); });
}
} // namespace UserUploads
