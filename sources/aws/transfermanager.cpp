#include "aws/transfermanager.h"

#include "aws/s3client.h"
#include "aws/threadexecutor.h"
#include "aws/wire.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

namespace Aws::Transfer
{
namespace
{
using Client::AWSError;

/// A file descriptor that closes itself.
class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

AWSError LocalError(const std::string& what, const std::string& path)
{
    return {"LocalFileError", what + " " + path + ": " + std::strerror(errno), 0, false};
}

AWSError Cancelled() { return {"Cancelled", "the transfer was cancelled", 0, false}; }

bool ReadAt(int descriptor, std::string& bytes, uint64_t offset)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = pread(descriptor, bytes.data() + done, bytes.size() - done, offset + done);
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

bool WriteAt(int descriptor, const char* bytes, size_t count, uint64_t offset)
{
    while (count > 0)
    {
        const ssize_t written = pwrite(descriptor, bytes, count, offset);
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

/// Sends the requests of one transfer side by side and keeps its handle's byte count up to date.
class PartRunner
{
public:
    using Make = std::function<std::unique_ptr<AwsWire::Exchange>(size_t part)>;
    /// Takes a successful answer; an error ends the run.
    using Accept = std::function<std::optional<AWSError>(size_t part, AwsWire::Exchange& exchange)>;

    PartRunner(const S3::S3Client& client, TransferHandle& handle, size_t parallel,
               std::function<void()> reportProgress)
        : m_connection(client.GetConnection()),
          m_handle(handle),
          m_parallel(parallel),
          m_reportProgress(std::move(reportProgress))
    {
    }

    /// Runs parts 0 to `count` - 1; the first failure, or none.
    std::optional<AWSError> Run(size_t count, const Make& make, const Accept& accept)
    {
        size_t nextPart = 0;
        std::map<const AwsWire::Exchange*, size_t> inFlight;
        std::optional<AWSError> failure;
        AwsWire::Batch batch(m_connection.GetEndpoint(), m_connection.GetConfiguration());
        batch.Run(
            m_parallel,
            [&]() -> std::unique_ptr<AwsWire::Exchange> {
                if (nextPart == count || failure)
                    return nullptr;
                std::unique_ptr<AwsWire::Exchange> exchange = make(nextPart);
                m_connection.Sign(exchange->request);
                inFlight[exchange.get()] = nextPart++;
                return exchange;
            },
            [&](AwsWire::Exchange& exchange) {
                const size_t part = inFlight.at(&exchange);
                inFlight.erase(&exchange);
                if (!m_handle.ShouldContinue())
                    failure = Cancelled();
                else if (!exchange.response.IsSuccess())
                    failure = AwsWire::ErrorOf(exchange.response);
                else if (std::optional<AWSError> refused = accept(part, exchange))
                    failure = std::move(refused);
                else
                    m_completedBytes += exchange.bytesMoved;
                return !failure;
            },
            [&] {
                uint64_t moving = 0;
                for (const auto& [exchange, part] : inFlight)
                    moving += exchange->bytesMoved;
                m_handle.SetBytesTransferred(m_completedBytes + moving);
                m_reportProgress();
                return m_handle.ShouldContinue();
            });
        if (!failure && !m_handle.ShouldContinue())
            failure = Cancelled();
        return failure;
    }

private:
    const AwsWire::Connection& m_connection;
    TransferHandle& m_handle;
    size_t m_parallel;
    std::function<void()> m_reportProgress;
    uint64_t m_completedBytes = 0;
};

std::unique_ptr<AwsWire::Exchange> MakeExchange(AwsWire::Request request)
{
    auto exchange = std::make_unique<AwsWire::Exchange>();
    exchange->request = std::move(request);
    return exchange;
}

size_t PartCount(uint64_t size, uint64_t partSize) { return static_cast<size_t>((size + partSize - 1) / partSize); }
} // namespace

TransferHandle::TransferHandle(TransferDirection direction, std::string bucket, std::string key, std::string localFile)
    : m_direction(direction), m_bucket(std::move(bucket)), m_key(std::move(key)), m_localFile(std::move(localFile))
{
}

std::string TransferHandle::GetMultiPartId() const
{
    const std::scoped_lock lock(m_mutex);
    return m_uploadId;
}

Client::AWSError TransferHandle::GetLastError() const
{
    const std::scoped_lock lock(m_mutex);
    return m_lastError;
}

void TransferHandle::WaitUntilFinished() const
{
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] {
        const TransferStatus status = m_status;
        return status != TransferStatus::NOT_STARTED && status != TransferStatus::IN_PROGRESS;
    });
}

void TransferHandle::UpdateStatus(TransferStatus status)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_status = status;
    }
    m_finished.notify_all();
}

void TransferHandle::SetMultipart(std::string uploadId)
{
    const std::scoped_lock lock(m_mutex);
    m_uploadId = std::move(uploadId);
    m_isMultipart = true;
}

void TransferHandle::SetError(Client::AWSError error)
{
    const std::scoped_lock lock(m_mutex);
    m_lastError = std::move(error);
}

/// The steps of one upload, on an executor thread.
struct TransferManager::Upload
{
    const TransferManagerConfiguration& configuration;
    TransferHandle& handle;
    const std::string& contentType;
    PartRunner runner;

    std::optional<AWSError> Run()
    {
        const FileDescriptor file(open(handle.GetTargetFilePath().c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status
        {
        };
        if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
            return LocalError("cannot read", handle.GetTargetFilePath());
        const uint64_t size = static_cast<uint64_t>(status.st_size);
        handle.SetBytesTotalSize(size);
        if (size <= configuration.bufferSize)
            return Whole(file.Get(), size);
        return InParts(file.Get(), size);
    }

    std::optional<AWSError> Whole(int file, uint64_t size)
    {
        AwsWire::Request request = S3::ObjectRequest("PUT", handle.GetBucketName(), handle.GetKey());
        request.headers["content-type"] = contentType;
        request.body.resize(size);
        if (!ReadAt(file, request.body, 0))
            return LocalError("cannot read", handle.GetTargetFilePath());
        return runner.Run(
            1, [&](size_t) { return MakeExchange(std::move(request)); },
            [](size_t, AwsWire::Exchange&) { return std::nullopt; });
    }

    std::optional<AWSError> InParts(int file, uint64_t size)
    {
        std::string uploadId;
        if (std::optional<AWSError> failure = Begin(uploadId))
            return failure;
        handle.SetMultipart(uploadId);

        const uint64_t partSize = configuration.bufferSize;
        std::vector<std::string> tags(PartCount(size, partSize));
        std::optional<AWSError> readFailure;
        std::optional<AWSError> failure = runner.Run(
            tags.size(),
            [&](size_t part) {
                AwsWire::Request request = PartRequest("PUT", uploadId);
                request.query.emplace_back("partNumber", std::to_string(part + 1));
                request.body.resize(std::min(partSize, size - part * partSize));
                if (!ReadAt(file, request.body, part * partSize))
                {
                    readFailure = LocalError("cannot read", handle.GetTargetFilePath());
                    handle.Cancel();
                }
                return MakeExchange(std::move(request));
            },
            [&](size_t part, AwsWire::Exchange& exchange) -> std::optional<AWSError> {
                tags[part] = exchange.response.headers["etag"];
                return std::nullopt;
            });
        if (readFailure)
            failure = readFailure;
        if (!failure)
            failure = Complete(uploadId, tags);
        // A retry starts again from the beginning, so the parts sent so far are of no more use.
        if (failure)
            Abort(uploadId);
        return failure;
    }

    AwsWire::Request PartRequest(const std::string& method, const std::string& uploadId) const
    {
        AwsWire::Request request = S3::ObjectRequest(method, handle.GetBucketName(), handle.GetKey());
        request.query.emplace_back("uploadId", uploadId);
        return request;
    }

    std::optional<AWSError> Begin(std::string& uploadId) const
    {
        AwsWire::Request request = S3::ObjectRequest("POST", handle.GetBucketName(), handle.GetKey());
        request.query.emplace_back("uploads", "");
        request.headers["content-type"] = contentType;
        const AwsWire::Response response = Send(std::move(request));
        if (!response.IsSuccess())
            return AwsWire::ErrorOf(response);
        pugi::xml_document answer;
        answer.load_buffer(response.body.data(), response.body.size());
        uploadId = answer.child("InitiateMultipartUploadResult").child("UploadId").text().as_string();
        if (uploadId.empty())
            return AWSError("MalformedAnswer", "no upload id in the answer", response.status, true);
        return std::nullopt;
    }

    std::optional<AWSError> Complete(const std::string& uploadId, const std::vector<std::string>& tags) const
    {
        pugi::xml_document body;
        pugi::xml_node parts = body.append_child("CompleteMultipartUpload");
        parts.append_attribute("xmlns") = "http://s3.amazonaws.com/doc/2006-03-01/";
        for (size_t i = 0; i < tags.size(); ++i)
        {
            pugi::xml_node part = parts.append_child("Part");
            part.append_child("ETag").text() = tags[i].c_str();
            part.append_child("PartNumber").text() = static_cast<unsigned long long>(i + 1);
        }
        std::ostringstream text;
        body.save(text, "", pugi::format_raw | pugi::format_no_declaration);
        AwsWire::Request request = PartRequest("POST", uploadId);
        request.body = text.str();
        const AwsWire::Response response = Send(std::move(request));
        // The service can report a failure inside a successful answer.
        pugi::xml_document answer;
        if (response.IsSuccess() && answer.load_buffer(response.body.data(), response.body.size()) &&
            answer.child("Error"))
            return AwsWire::ErrorOf({500, "", false, {}, response.body});
        if (!response.IsSuccess())
            return AwsWire::ErrorOf(response);
        return std::nullopt;
    }

    /// Sent also after a cancel, which is when it is needed most.
    void Abort(const std::string& uploadId) const
    {
        configuration.s3Client->GetConnection().Send(PartRequest("DELETE", uploadId));
    }

    AwsWire::Response Send(AwsWire::Request request) const
    {
        return configuration.s3Client->GetConnection().Send(std::move(request),
                                                            [this] { return handle.ShouldContinue(); });
    }
};

/// The steps of one download, on an executor thread.
struct TransferManager::Download
{
    const TransferManagerConfiguration& configuration;
    TransferHandle& handle;
    PartRunner runner;

    std::optional<AWSError> Run()
    {
        uint64_t size = 0;
        if (std::optional<AWSError> failure = Measure(size))
            return failure;
        handle.SetBytesTotalSize(size);

        const std::string& target = handle.GetTargetFilePath();
        std::string temporary = target + ".XXXXXX";
        const FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
        if (file.Get() < 0)
            return LocalError("cannot write beside", target);
        std::optional<AWSError> failure = Fetch(file.Get(), size);
        if (!failure && fsync(file.Get()) != 0)
            failure = LocalError("cannot write", temporary);
        if (!failure && rename(temporary.c_str(), target.c_str()) != 0)
            failure = LocalError("cannot replace", target);
        if (failure)
            unlink(temporary.c_str());
        return failure;
    }

    std::optional<AWSError> Measure(uint64_t& size) const
    {
        const AwsWire::Response response = configuration.s3Client->GetConnection().Send(
            S3::ObjectRequest("HEAD", handle.GetBucketName(), handle.GetKey()),
            [this] { return handle.ShouldContinue(); });
        if (!response.IsSuccess())
            return AwsWire::ErrorOf(response);
        const auto length = response.headers.find("content-length");
        char* end = nullptr;
        if (length == response.headers.end() ||
            (size = std::strtoull(length->second.c_str(), &end, 10), end == length->second.c_str()))
            return AWSError("MalformedAnswer", "no object size in the answer", response.status, true);
        return std::nullopt;
    }

    std::optional<AWSError> Fetch(int file, uint64_t size)
    {
        if (size == 0)
            return std::nullopt;
        const uint64_t partSize = size <= configuration.bufferSize ? size : configuration.bufferSize;
        std::vector<uint64_t> received(PartCount(size, partSize));
        return runner.Run(
            received.size(),
            [&](size_t part) {
                const uint64_t first = part * partSize;
                const uint64_t last = std::min(size, first + partSize) - 1;
                auto exchange = MakeExchange(S3::ObjectRequest("GET", handle.GetBucketName(), handle.GetKey()));
                if (received.size() > 1)
                    exchange->request.headers["range"] = "bytes=" + std::to_string(first) + "-" + std::to_string(last);
                exchange->sink = [&, file, first, last, part](const char* bytes, size_t count) {
                    if (first + received[part] + count > last + 1)
                        return false;
                    if (!WriteAt(file, bytes, count, first + received[part]))
                        return false;
                    received[part] += count;
                    return true;
                };
                return exchange;
            },
            [&](size_t part, AwsWire::Exchange&) -> std::optional<AWSError> {
                const uint64_t expected = std::min(size, (part + 1) * partSize) - part * partSize;
                if (received[part] != expected)
                    return AWSError("IncompleteBody", "the object changed or its answer was cut short", 0, true);
                return std::nullopt;
            });
    }
};

std::shared_ptr<TransferManager> TransferManager::Create(const TransferManagerConfiguration& configuration)
{
    return std::shared_ptr<TransferManager>(new TransferManager(configuration));
}

TransferManager::TransferManager(const TransferManagerConfiguration& configuration) : m_configuration(configuration) {}

std::shared_ptr<TransferHandle> TransferManager::UploadFile(const std::string& fileName, const std::string& bucket,
                                                            const std::string& key, const std::string& contentType,
                                                            const std::map<std::string, std::string>&,
                                                            const std::shared_ptr<const void>&)
{
    return Begin(std::make_shared<TransferHandle>(TransferDirection::UPLOAD, bucket, key, fileName), contentType);
}

std::shared_ptr<TransferHandle> TransferManager::DownloadFile(const std::string& bucket, const std::string& key,
                                                              const std::string& writeToFile,
                                                              const DownloadConfiguration&,
                                                              const std::shared_ptr<const void>&)
{
    return Begin(std::make_shared<TransferHandle>(TransferDirection::DOWNLOAD, bucket, key, writeToFile), {});
}

std::shared_ptr<TransferHandle> TransferManager::RetryUpload(const std::string& fileName,
                                                             const std::shared_ptr<TransferHandle>& previous)
{
    return UploadFile(fileName, previous->GetBucketName(), previous->GetKey(), "application/octet-stream", {});
}

std::shared_ptr<TransferHandle> TransferManager::RetryDownload(const std::shared_ptr<TransferHandle>& previous)
{
    return DownloadFile(previous->GetBucketName(), previous->GetKey(), previous->GetTargetFilePath());
}

void TransferManager::AbortMultipartUpload(const std::shared_ptr<TransferHandle>& handle)
{
    handle->SetAbortRequested();
    handle->Cancel();
}

std::shared_ptr<TransferHandle> TransferManager::Begin(std::shared_ptr<TransferHandle> handle, std::string contentType)
{
    if (!m_configuration.s3Client || !m_configuration.transferExecutor)
    {
        // Told through the handle alone: the caller may hold the lock that the callbacks take.
        handle->SetError({"NotConfigured", "the transfer manager has no client", 0, false});
        handle->UpdateStatus(TransferStatus::FAILED);
        return handle;
    }
    m_configuration.transferExecutor->Submit(
        [self = shared_from_this(), handle, contentType = std::move(contentType)] { self->Run(handle, contentType); });
    return handle;
}

void TransferManager::Run(const std::shared_ptr<TransferHandle>& handle, const std::string& contentType)
{
    if (!handle->ShouldContinue())
        return Notify(handle, TransferStatus::CANCELED);
    Notify(handle, TransferStatus::IN_PROGRESS);

    const size_t parallel =
        std::max<uint64_t>(1, m_configuration.transferBufferMaxHeapSize / m_configuration.bufferSize);
    PartRunner runner(*m_configuration.s3Client, *handle, parallel, [this, handle] { ReportProgress(handle); });
    const std::optional<AWSError> failure = handle->GetTransferDirection() == TransferDirection::UPLOAD
                                                ? Upload{m_configuration, *handle, contentType, std::move(runner)}.Run()
                                                : Download{m_configuration, *handle, std::move(runner)}.Run();

    if (!handle->ShouldContinue())
    {
        if (handle->IsAbortRequested() && handle->IsMultipart())
            return Notify(handle, TransferStatus::ABORTED);
        return Notify(handle, TransferStatus::CANCELED);
    }
    if (failure)
        return Fail(handle, *failure);
    handle->SetBytesTransferred(handle->GetBytesTotalSize());
    ReportProgress(handle);
    Notify(handle, TransferStatus::COMPLETED);
}

void TransferManager::Notify(const std::shared_ptr<TransferHandle>& handle, TransferStatus status)
{
    handle->UpdateStatus(status);
    if (m_configuration.transferStatusUpdatedCallback)
        m_configuration.transferStatusUpdatedCallback(this, handle);
}

void TransferManager::Fail(const std::shared_ptr<TransferHandle>& handle, Client::AWSError error)
{
    handle->SetError(error);
    if (m_configuration.errorCallback)
        m_configuration.errorCallback(this, handle, error);
    Notify(handle, TransferStatus::FAILED);
}

void TransferManager::ReportProgress(const std::shared_ptr<TransferHandle>& handle) const
{
    const ProgressCallback& callback = handle->GetTransferDirection() == TransferDirection::UPLOAD
                                           ? m_configuration.uploadProgressCallback
                                           : m_configuration.downloadProgressCallback;
    if (callback)
        callback(this, handle);
}
} // namespace Aws::Transfer
