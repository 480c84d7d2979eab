#pragma once

#include "aws/awscore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Aws::S3
{
class S3Client;
}

namespace Aws::Utils::Threading
{
class PooledThreadExecutor;
}

namespace Aws::Transfer
{
enum class TransferStatus
{
    EXACT_OBJECT_ALREADY_EXISTS,
    NOT_STARTED,
    IN_PROGRESS,
    CANCELED,
    FAILED,
    COMPLETED,
    ABORTED
};

enum class TransferDirection
{
    UPLOAD,
    DOWNLOAD
};

/// One upload or download as its owner sees it. Thread-safe; the transfer manager alone changes its state.
class TransferHandle
{
public:
    TransferHandle(TransferDirection direction, std::string bucket, std::string key, std::string localFile);

    TransferDirection GetTransferDirection() const { return m_direction; }
    const std::string& GetBucketName() const { return m_bucket; }
    const std::string& GetKey() const { return m_key; }
    const std::string& GetTargetFilePath() const { return m_localFile; }

    TransferStatus GetStatus() const { return m_status; }
    uint64_t GetBytesTransferred() const { return m_bytesTransferred; }
    /// 0 until the size is known.
    uint64_t GetBytesTotalSize() const { return m_bytesTotal; }
    /// An upload in parts; its id is known once the service has begun it.
    bool IsMultipart() const { return m_isMultipart; }
    std::string GetMultiPartId() const;
    Client::AWSError GetLastError() const;

    /// Asks the transfer to stop; it ends as CANCELED soon after, unless it has already ended.
    void Cancel() { m_isCancelled = true; }
    bool ShouldContinue() const { return !m_isCancelled; }
    /// Blocks until the transfer has ended, however it ended.
    void WaitUntilFinished() const;

    // For the transfer manager.
    void UpdateStatus(TransferStatus status);
    void SetBytesTotalSize(uint64_t bytes) { m_bytesTotal = bytes; }
    void SetBytesTransferred(uint64_t bytes) { m_bytesTransferred = bytes; }
    void SetMultipart(std::string uploadId);
    void SetError(Client::AWSError error);
    void SetAbortRequested() { m_isAbortRequested = true; }
    bool IsAbortRequested() const { return m_isAbortRequested; }

private:
    const TransferDirection m_direction;
    const std::string m_bucket;
    const std::string m_key;
    const std::string m_localFile;
    std::atomic<TransferStatus> m_status = TransferStatus::NOT_STARTED;
    std::atomic<uint64_t> m_bytesTransferred = 0;
    std::atomic<uint64_t> m_bytesTotal = 0;
    std::atomic<bool> m_isMultipart = false;
    std::atomic<bool> m_isCancelled = false;
    std::atomic<bool> m_isAbortRequested = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finished;
    std::string m_uploadId;
    Client::AWSError m_lastError;
};

class TransferManager;

using TransferHandlePointer = std::shared_ptr<const TransferHandle>;
using ProgressCallback = std::function<void(const TransferManager*, const TransferHandlePointer&)>;
using StatusCallback = std::function<void(const TransferManager*, const TransferHandlePointer&)>;
using ErrorCallback =
    std::function<void(const TransferManager*, const TransferHandlePointer&, const Client::AWSError&)>;

struct TransferManagerConfiguration
{
    explicit TransferManagerConfiguration(Utils::Threading::PooledThreadExecutor* executor) : transferExecutor(executor)
    {
    }

    std::shared_ptr<S3::S3Client> s3Client;
    /// Borrowed; it must outlive every transfer.
    Utils::Threading::PooledThreadExecutor* transferExecutor;
    /// Above one buffer a file moves in parts of this size, as many at once as the heap allows.
    uint64_t bufferSize = 5ull << 20;
    uint64_t transferBufferMaxHeapSize = 50ull << 20;
    ProgressCallback uploadProgressCallback;
    ProgressCallback downloadProgressCallback;
    StatusCallback transferStatusUpdatedCallback;
    ErrorCallback errorCallback;
};

struct DownloadConfiguration
{
    std::string versionId;
};

/// Moves whole files to and from storage on its executor's threads, with curl handles of its own. A download lands
/// in a temporary file beside the target, which replaces the target only once it is whole. The callbacks come on
/// the executor's threads, with no lock of the manager held.
class TransferManager : public std::enable_shared_from_this<TransferManager>
{
public:
    static std::shared_ptr<TransferManager> Create(const TransferManagerConfiguration& configuration);

    std::shared_ptr<TransferHandle> UploadFile(const std::string& fileName, const std::string& bucket,
                                               const std::string& key, const std::string& contentType,
                                               const std::map<std::string, std::string>& metadata,
                                               const std::shared_ptr<const void>& context = nullptr);
    std::shared_ptr<TransferHandle> DownloadFile(const std::string& bucket, const std::string& key,
                                                 const std::string& writeToFile,
                                                 const DownloadConfiguration& downloadConfig = {},
                                                 const std::shared_ptr<const void>& context = nullptr);

    /// Begins a failed transfer again from the start, as a new handle.
    std::shared_ptr<TransferHandle> RetryUpload(const std::string& fileName,
                                                const std::shared_ptr<TransferHandle>& previous);
    std::shared_ptr<TransferHandle> RetryDownload(const std::shared_ptr<TransferHandle>& previous);

    /// Stops a multipart upload and has the service discard its parts; it ends as ABORTED.
    void AbortMultipartUpload(const std::shared_ptr<TransferHandle>& handle);

private:
    explicit TransferManager(const TransferManagerConfiguration& configuration);

    struct Upload;
    struct Download;

    std::shared_ptr<TransferHandle> Begin(std::shared_ptr<TransferHandle> handle, std::string contentType);
    void Run(const std::shared_ptr<TransferHandle>& handle, const std::string& contentType);
    void Notify(const std::shared_ptr<TransferHandle>& handle, TransferStatus status);
    void Fail(const std::shared_ptr<TransferHandle>& handle, Client::AWSError error);
    void ReportProgress(const std::shared_ptr<TransferHandle>& handle) const;

    TransferManagerConfiguration m_configuration;
};
} // namespace Aws::Transfer
