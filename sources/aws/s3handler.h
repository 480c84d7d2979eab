#pragma once

#include "aws/awscore.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CSharpCallback;
class UserAuthenticator;

namespace Aws
{
namespace S3
{
class S3Client;
}
namespace Transfer
{
class TransferHandle;
class TransferManager;
} // namespace Transfer
namespace Utils::Threading
{
class PooledThreadExecutor;
}
} // namespace Aws

/// One queued transfer of `S3Handler`.
struct S3TransferTask
{
    /// Upload: the local file; download: the file's name in the user's storage folder.
    boost::filesystem::path sourcePath;
    /// Upload: the storage key; download: the local file.
    boost::filesystem::path destinationPath;
    /// Begins the transfer; null while the handler has no credentials.
    std::function<std::shared_ptr<Aws::Transfer::TransferHandle>()> StartTransfer;
    /// Borrowed from the host. Told once the transfer has begun.
    CSharpCallback* transferStartedCallback = nullptr;
    /// Borrowed from the host. `PerformVoidCallback` when the transfer completed, `CancelCallback` when it ended
    /// otherwise.
    CSharpCallback* transferCompletedCallback = nullptr;
    /// The running transfer; null while the task waits.
    std::shared_ptr<Aws::Transfer::TransferHandle> transferHandle;
};

/// The user's files in cloud storage, under a folder named by the account id: listed and deleted directly, uploaded
/// and downloaded through a queue that runs one transfer at a time, started by `Update` on the frame thread. While
/// credentials are set it also mirrors "config.xml" there after each change of a setting.
///
/// Thread-safe. The host's callbacks are called with no lock held, from the frame thread (started) and from the
/// transfer threads (ended); they may call back into the handler. A transfer that fails for a passing reason is begun
/// again after a pause that doubles from 1 s to 60 s; one that can never succeed (the service refused it, or the
/// local file is missing) ends with `CancelCallback`. When the account changes, every queued and running transfer
/// ends with `CancelCallback`.
class S3Handler
{
public:
    /// `account` is borrowed and must outlive the handler.
    explicit S3Handler(UserAuthenticator* account);
    /// Cancels every transfer and waits for the transfer threads; calls none of the host's callbacks.
    ~S3Handler();

    /// Takes the account's storage credentials, makes the clients and starts mirroring the settings.
    void SetCredentials();
    /// Forgets the credentials, the clients and the account id, and stops the mirror. Later requests fail at once;
    /// queued transfers wait for the next `SetCredentials`.
    void ClearCredentials();

    std::string GetAccountID() const;

    /// The user's files: name below the account's folder to size in bytes. Empty after a failure.
    std::map<std::string, unsigned long long> ListFiles();
    bool DeleteS3File(const boost::filesystem::path& name);

    /// `key` is used as it is: a file of the user's is stored under a key that begins with the account id and "/".
    void AddUploadTask(const boost::filesystem::path& localFile, std::string key, CSharpCallback* started = nullptr,
                       CSharpCallback* completed = nullptr);
    /// `name` is below the account's folder, the account being the one current when the transfer begins.
    void AddDownloadTask(const boost::filesystem::path& name, const boost::filesystem::path& localFile,
                         CSharpCallback* started = nullptr, CSharpCallback* completed = nullptr);
    /// Cancels the running transfer if it has these two paths; otherwise removes every waiting one that has them.
    /// False, with an error line, when the queue is empty.
    bool CancelTransfer(boost::filesystem::path source, boost::filesystem::path destination);

    bool GetIsInProgress() const;
    /// The running transfer's share done, 0 to 1.
    float GetProgress() const { return m_progress; }

    /// Begins the front transfer when it waits, or again when its pause after a failure has passed. Frame thread.
    void Update();

#ifndef SWIG
private:
    using Clock = std::chrono::steady_clock;
    enum class Direction
    {
        Upload,
        Download
    };
    struct Queued
    {
        S3TransferTask task;
        Direction direction;
        bool isSettingsCopy = false;
        /// Set while a failed transfer waits to begin again.
        std::optional<Clock::time_point> retryAt;
        Clock::duration pause;
        bool hasRenewed = false;
    };
    /// A host call to make once the lock is released.
    struct HostCall
    {
        CSharpCallback* callback;
        void (CSharpCallback::*member)();
    };

    void MakeClients();
    void SetAccountId(std::string accountId, std::vector<HostCall>& calls);
    void Enqueue(Queued queued);
    void MirrorSettings();
    std::shared_ptr<Aws::Transfer::TransferHandle> Retry(const Queued& queued);
    void OnStatus(const Aws::Transfer::TransferHandle* handle);
    void OnFailure(Queued& front, std::vector<HostCall>& calls, bool& renew);
    void RenewAfterExpiry(const Aws::Transfer::TransferHandle* handle);
    void Finish(std::vector<HostCall>& calls, bool isCompleted);
    static void CancelWaiting(const Queued& queued, std::vector<HostCall>& calls);
    static void Call(const std::vector<HostCall>& calls);
    /// A setting changed on another thread may call the settings callback after it has been replaced, so the
    /// callback reaches the handler only through this, which the destructor ends before the members go.
    struct Lifetime
    {
        std::mutex mutex;
        bool hasEnded = false;
    };
    void EndLifetime();
    template <class Operation>
    auto Send(const Operation& operation);

    UserAuthenticator* m_account;
    mutable std::mutex m_mutex;
    Aws::Auth::AWSCredentials m_credentials;
    std::shared_ptr<Aws::S3::S3Client> m_client;
    std::shared_ptr<Aws::Transfer::TransferManager> m_transferManager;
    std::shared_ptr<Aws::Utils::Threading::PooledThreadExecutor> m_executor;
    std::string m_accountId;
    std::deque<Queued> m_queue;
    std::atomic<float> m_progress = 0;
    bool m_isMirroring = false;
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
#endif
};
