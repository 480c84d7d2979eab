#include "aws/s3handler.h"

#include "aws/cloudaccount.h"
#include "aws/s3client.h"
#include "aws/threadexecutor.h"
#include "aws/transfermanager.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "zrframework/zrlog.h"

#include <thread>

namespace
{
using Aws::Transfer::TransferHandle;
using Aws::Transfer::TransferStatus;

constexpr const char* k_bucket = "tevoran.user.data";
constexpr const char* k_contentType = "application/octet-stream";
constexpr const char* k_settingsName = "config.xml";
constexpr std::chrono::seconds k_firstPause{1};
constexpr std::chrono::seconds k_longestPause{60};

bool IsPermanent(const Aws::Client::AWSError& error)
{
    return !error.ShouldRetry() && !CloudAccount::IsExpiredToken(error);
}
} // namespace

S3Handler::S3Handler(UserAuthenticator* account) : m_account(account) {}

S3Handler::~S3Handler()
{
    EndLifetime();
    std::deque<Queued> queue;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_isMirroring)
            ConfigManager::SetVariableChangedCallback({});
        queue.swap(m_queue);
    }
    for (const Queued& queued : queue)
        if (queued.task.transferHandle)
            queued.task.transferHandle->Cancel();
    // The transfer threads report to this handler until they have stopped.
    m_executor.reset();
}

void S3Handler::SetCredentials()
{
    std::vector<HostCall> calls;
    {
        const std::scoped_lock lock(m_mutex);
        m_credentials = {m_account->GetAwsTokenID_DYDB_S3(), m_account->GetAwsTokenSecret_DYDB_S3(),
                         m_account->GetAwsSessionToken_DYDB_S3()};
        SetAccountId(CloudAccount::UserIdOf(m_account->GetAwsRoleID_DYDB_S3()), calls);
        // Made once: replacing it would wait for, or drop, the transfer that runs on it.
        if (!m_executor)
            m_executor = std::make_shared<Aws::Utils::Threading::PooledThreadExecutor>(
                std::max(1u, std::thread::hardware_concurrency()) - 1);
        MakeClients();
        m_isMirroring = true;
    }
    ConfigManager::SetVariableChangedCallback([this, lifetime = m_lifetime] {
        const std::scoped_lock lock(lifetime->mutex);
        if (!lifetime->hasEnded)
            MirrorSettings();
    });
    Call(calls);
}

/// Waits for a settings mirror under way on another thread; none begins afterwards.
void S3Handler::EndLifetime()
{
    const std::scoped_lock lock(m_lifetime->mutex);
    m_lifetime->hasEnded = true;
}

void S3Handler::ClearCredentials()
{
    std::vector<HostCall> calls;
    {
        const std::scoped_lock lock(m_mutex);
        m_credentials = {};
        m_client.reset();
        m_transferManager.reset();
        SetAccountId({}, calls);
        m_isMirroring = false;
    }
    ConfigManager::SetVariableChangedCallback({});
    Call(calls);
}

std::string S3Handler::GetAccountID() const
{
    const std::scoped_lock lock(m_mutex);
    return m_accountId;
}

/// Under the lock. The tasks of another account are no business of this one.
void S3Handler::SetAccountId(std::string accountId, std::vector<HostCall>& calls)
{
    if (!m_accountId.empty() && accountId != m_accountId)
    {
        for (const Queued& queued : m_queue)
        {
            if (const auto& handle = queued.task.transferHandle)
            {
                handle->Cancel();
                calls.push_back({queued.task.transferCompletedCallback, &CSharpCallback::CancelCallback});
            }
            else
                CancelWaiting(queued, calls);
        }
        m_queue.clear();
        m_progress = 0;
    }
    m_accountId = std::move(accountId);
}

/// Under the lock.
void S3Handler::MakeClients()
{
    m_client = std::make_shared<Aws::S3::S3Client>(
        m_credentials,
        CloudAccount::MakeConfiguration(CloudAccount::k_storageRegion, Backend::Service::StorageEndpoint));
    Aws::Transfer::TransferManagerConfiguration configuration(m_executor.get());
    configuration.s3Client = m_client;
    const auto onProgress = [this](const Aws::Transfer::TransferManager*,
                                   const Aws::Transfer::TransferHandlePointer& handle) {
        const uint64_t total = handle->GetBytesTotalSize();
        m_progress = total == 0 ? 0.0f : static_cast<float>(handle->GetBytesTransferred()) / static_cast<float>(total);
    };
    configuration.uploadProgressCallback = onProgress;
    configuration.downloadProgressCallback = onProgress;
    configuration.transferStatusUpdatedCallback = [this](const Aws::Transfer::TransferManager*,
                                                         const Aws::Transfer::TransferHandlePointer& handle) {
        OnStatus(handle.get());
    };
    configuration.errorCallback = [](const Aws::Transfer::TransferManager*, const Aws::Transfer::TransferHandlePointer&,
                                     const Aws::Client::AWSError& error) { QZERROR("%s", error.GetMessage().c_str()); };
    m_transferManager = Aws::Transfer::TransferManager::Create(configuration);
}

/// One request under the expired-token rule; without a client it fails at once.
template <class Operation>
auto S3Handler::Send(const Operation& operation)
{
    std::shared_ptr<Aws::S3::S3Client> client;
    {
        const std::scoped_lock lock(m_mutex);
        client = m_client;
    }
    using Outcome = decltype(operation(*client));
    if (!client)
        return Outcome(CloudAccount::NoCredentials());
    return CloudAccount::SendRenewingOnce(
        *m_account, [&] { return operation(*client); },
        [&] {
            const std::scoped_lock lock(m_mutex);
            m_credentials = {m_account->GetAwsTokenID_DYDB_S3(), m_account->GetAwsTokenSecret_DYDB_S3(),
                             m_account->GetAwsSessionToken_DYDB_S3()};
            if (m_client)
            {
                MakeClients();
                client = m_client;
            }
        });
}

std::map<std::string, unsigned long long> S3Handler::ListFiles()
{
    const std::string prefix = GetAccountID() + "/";
    const auto outcome = Send([&](const Aws::S3::S3Client& client) { return client.ListObjects({k_bucket, prefix}); });
    if (!outcome.IsSuccess())
    {
        QZERROR("S3 error listing files: %s", outcome.GetError().GetMessage().c_str());
        return {};
    }
    std::map<std::string, unsigned long long> files;
    for (const Aws::S3::Model::Object& object : outcome.GetResult().contents)
        if (object.key.starts_with(prefix))
            files[object.key.substr(prefix.size())] = object.size;
    return files;
}

bool S3Handler::DeleteS3File(const boost::filesystem::path& name)
{
    const std::string key = GetAccountID() + "/" + name.string();
    const auto outcome = Send([&](const Aws::S3::S3Client& client) { return client.DeleteObject({k_bucket, key}); });
    if (!outcome.IsSuccess())
        QZERROR("S3 error deleting %s: %s", name.filename().string().c_str(), outcome.GetError().GetMessage().c_str());
    return outcome.IsSuccess();
}

void S3Handler::AddUploadTask(const boost::filesystem::path& localFile, std::string key, CSharpCallback* started,
                              CSharpCallback* completed)
{
    S3TransferTask task{localFile, key, nullptr, started, completed, nullptr};
    task.StartTransfer = [this, file = localFile.string(), key] {
        return m_transferManager->UploadFile(file, k_bucket, key, k_contentType, {});
    };
    const std::scoped_lock lock(m_mutex);
    Enqueue({std::move(task), Direction::Upload});
}

void S3Handler::AddDownloadTask(const boost::filesystem::path& name, const boost::filesystem::path& localFile,
                                CSharpCallback* started, CSharpCallback* completed)
{
    S3TransferTask task{name, localFile, nullptr, started, completed, nullptr};
    task.StartTransfer = [this, name = name.string(), file = localFile.string()] {
        return m_transferManager->DownloadFile(k_bucket, m_accountId + "/" + name, file);
    };
    const std::scoped_lock lock(m_mutex);
    Enqueue({std::move(task), Direction::Download});
}

/// Under the lock.
void S3Handler::Enqueue(Queued queued)
{
    queued.pause = k_firstPause;
    m_queue.push_back(std::move(queued));
}

/// Each change queues an upload of the settings, unless one still waits: that one reads them when it begins.
void S3Handler::MirrorSettings()
{
    const std::scoped_lock lock(m_mutex);
    if (!m_isMirroring || std::any_of(m_queue.begin(), m_queue.end(), [](const Queued& queued) {
            return queued.isSettingsCopy && !queued.task.transferHandle;
        }))
        return;
    const boost::filesystem::path copy = ConfigManager::CreateTempConfig();
    const std::string key = m_accountId + "/" + k_settingsName;
    S3TransferTask task{copy, key, nullptr, nullptr, nullptr, nullptr};
    task.StartTransfer = [this, key] {
        return m_transferManager->UploadFile(ConfigManager::CreateTempConfig().string(), k_bucket, key, k_contentType,
                                             {});
    };
    Queued queued{std::move(task), Direction::Upload};
    queued.isSettingsCopy = true;
    Enqueue(std::move(queued));
}

bool S3Handler::CancelTransfer(boost::filesystem::path source, boost::filesystem::path destination)
{
    std::vector<HostCall> calls;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_queue.empty())
        {
            QZERROR("Can't cancel transfer now; no transfer is in progress.");
            return false;
        }
        const auto matches = [&](const Queued& queued) {
            return queued.task.sourcePath == source && queued.task.destinationPath == destination;
        };
        Queued& front = m_queue.front();
        if (matches(front) && front.task.transferHandle && !front.retryAt)
        {
            const auto& handle = front.task.transferHandle;
            if (front.direction == Direction::Upload && handle->IsMultipart() && m_transferManager)
                m_transferManager->AbortMultipartUpload(handle);
            else
                handle->Cancel();
            return true;
        }
        for (auto it = m_queue.begin(); it != m_queue.end();)
        {
            if (!matches(*it))
            {
                ++it;
                continue;
            }
            if (it->task.transferHandle)
                calls.push_back({it->task.transferCompletedCallback, &CSharpCallback::CancelCallback});
            else
                CancelWaiting(*it, calls);
            it = m_queue.erase(it);
        }
    }
    Call(calls);
    return true;
}

bool S3Handler::GetIsInProgress() const
{
    const std::scoped_lock lock(m_mutex);
    return !m_queue.empty() && m_queue.front().task.transferHandle;
}

void S3Handler::Update()
{
    CSharpCallback* started = nullptr;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_queue.empty() || !m_transferManager)
            return;
        Queued& front = m_queue.front();
        if (!front.task.transferHandle)
        {
            front.task.transferHandle = front.task.StartTransfer();
            started = front.task.transferStartedCallback;
        }
        else if (front.retryAt && Clock::now() >= *front.retryAt)
        {
            front.retryAt.reset();
            front.task.transferHandle = Retry(front);
        }
    }
    if (started)
        started->PerformVoidCallback();
}

/// Under the lock, with a transfer manager.
std::shared_ptr<TransferHandle> S3Handler::Retry(const Queued& queued)
{
    const auto& handle = queued.task.transferHandle;
    if (queued.direction == Direction::Upload)
        return m_transferManager->RetryUpload(handle->GetTargetFilePath(), handle);
    return m_transferManager->RetryDownload(handle);
}

void S3Handler::OnStatus(const TransferHandle* handle)
{
    std::vector<HostCall> calls;
    bool renew = false;
    {
        const std::scoped_lock lock(m_mutex);
        // A late report from a transfer that has been replaced or cancelled changes nothing.
        if (m_queue.empty() || m_queue.front().task.transferHandle.get() != handle)
            return;
        switch (handle->GetStatus())
        {
        case TransferStatus::IN_PROGRESS:
            return;
        case TransferStatus::FAILED:
            OnFailure(m_queue.front(), calls, renew);
            break;
        case TransferStatus::COMPLETED:
            Finish(calls, true);
            break;
        default:
            Finish(calls, false);
            break;
        }
    }
    Call(calls);
    if (renew)
        RenewAfterExpiry(handle);
}

/// Under the lock.
void S3Handler::OnFailure(Queued& front, std::vector<HostCall>& calls, bool& renew)
{
    const Aws::Client::AWSError error = front.task.transferHandle->GetLastError();
    if (IsPermanent(error))
        return Finish(calls, false);
    if (CloudAccount::IsExpiredToken(error) && !front.hasRenewed)
    {
        front.hasRenewed = true;
        renew = true;
        return;
    }
    front.retryAt = Clock::now() + front.pause;
    front.pause = std::min<Clock::duration>(2 * front.pause, k_longestPause);
}

/// On a transfer thread: one refresh of the account, then the transfer begins again with the new credentials.
void S3Handler::RenewAfterExpiry(const TransferHandle* handle)
{
    const bool isRenewed = m_account->LogInWithToken() == UserAuthenticator::k_accepted;
    const std::scoped_lock lock(m_mutex);
    if (isRenewed && m_client)
    {
        m_credentials = {m_account->GetAwsTokenID_DYDB_S3(), m_account->GetAwsTokenSecret_DYDB_S3(),
                         m_account->GetAwsSessionToken_DYDB_S3()};
        MakeClients();
    }
    if (m_queue.empty() || m_queue.front().task.transferHandle.get() != handle)
        return;
    Queued& front = m_queue.front();
    front.retryAt = Clock::now() + (isRenewed ? Clock::duration::zero() : front.pause);
}

/// Under the lock: the front transfer has ended.
void S3Handler::Finish(std::vector<HostCall>& calls, bool isCompleted)
{
    calls.push_back({m_queue.front().task.transferCompletedCallback,
                     isCompleted ? &CSharpCallback::PerformVoidCallback : &CSharpCallback::CancelCallback});
    m_queue.pop_front();
    m_progress = 0;
}

void S3Handler::CancelWaiting(const Queued& queued, std::vector<HostCall>& calls)
{
    calls.push_back({queued.task.transferStartedCallback, &CSharpCallback::CancelCallback});
    calls.push_back({queued.task.transferCompletedCallback, &CSharpCallback::CancelCallback});
}

void S3Handler::Call(const std::vector<HostCall>& calls)
{
    for (const HostCall& call : calls)
        if (call.callback)
            (call.callback->*call.member)();
}
