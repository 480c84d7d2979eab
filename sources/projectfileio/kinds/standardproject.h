#pragma once

#include "projectfileio/kinds/cachedproject.h"
#include "projectfileio/storage/blockfile.h"
#include "projectfileio/storage/digest.h"

namespace ProjectIO
{
/// A project whose voxels lie in a .qzg file: the one kind that can be written.
class StandardProject final : public CachedProject
{
public:
    ~StandardProject() override;

    // Call one of these, once. A failure is reported and leaves the project invalid.
    bool Create(const fs::path& path);
    /// Without `key`, a scrambled project is opened with the key file.
    bool Open(const fs::path& path, const std::optional<ScrambleKey>& key);
    bool OpenHeadersOnly(const fs::path& path);

    void Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount, int pyramidHeight) override;
    bool DefineGeometry(DataType dataType, Channels channels, const Geometry& geometry) override;
    bool AddBlock(Raster block, int path, int timePoint, MemoryReservation reservation, bool keepInCache) override;
    bool WriteBlock(const Raster& block, int path, int timePoint) override;
    bool CommitFrames(int frameCount) override;
    bool RepeatPreviousFrame(int timePoint) override;
    void FinalizeConversion() override;
    void AbortWriting() override;
    void CreateIndex() override;
    void Terminate() override;
    void FreeBlock() override;
    std::string GetProjectHash() override;

    bool IsSigned() const { return !GetDescription().signature.empty(); }
    /// Whether the project is clear, or scrambled with this key.
    bool AcceptsKey(const ScrambleKey& key) const;

    /// The stored digest; if there is none, it is computed from the blocks and stored.
    std::optional<Digest> GetOrCreateDigest();
    bool StoreSignature(const std::string& signature);
    /// Rewrites blocks and snapshot scrambled, and signed.
    bool Scramble(const ScrambleKey& key, const std::string& signature);

private:
    /// A block that `AddBlock` has accepted and the file does not hold yet.
    struct QueuedBlock
    {
        Raster block;
        MemoryReservation reservation;
    };

    struct PreparedBlock
    {
        /// Declared first, because the encoded block borrows a buffer from it.
        std::shared_ptr<BlockFile> file;
        BlockFile::EncodedBlock encoded;
        std::optional<Digest> digest;
    };

    MainHeader GetHeader() const override;
    Raster ReadBlock(BlockKey key) override;
    BlockFile::Description GetDescription() const;

    /// Runs `write` under the write lock and reports what it throws.
    bool TryToWrite(const std::function<void(BlockFile&)>& write);
    bool SetHeader(const MainHeader& header, bool converting);
    bool CanStore(const Raster& block, BlockKey key);
    PreparedBlock Prepare(const Raster& block) const;
    void Store(BlockFile& file, BlockKey key, const PreparedBlock& prepared);
    void WriteQueued(BlockKey key, const std::shared_ptr<QueuedBlock>& queued, SerialTaskQueue& writer);
    /// Call it with the queue locked.
    bool IsNewest(BlockKey key, const QueuedBlock& queued) const;
    void EnsureLastRoot(BlockFile& file, int frameCount);
    void ThrowIfWritesWereLost();
    void Flush();
    void AppendToLog(const std::string& text);

    /// Null unless the project is open. `Scramble` replaces it under its readers.
    std::atomic<std::shared_ptr<BlockFile>> m_file;
    /// Stands in for the file when only its headers were read.
    BlockFile::Description m_peeked;

    /// Held while the file is changed; guards the digests too.
    std::mutex m_writeMutex;
    /// Of the blocks of the first conversion, so that the project's hash needs no second pass.
    std::map<BlockKey, Digest> m_digests;
    std::atomic<bool> m_writesWereLost = false;
    std::atomic<bool> m_hasLog = false;

    std::mutex m_queueMutex;
    std::map<BlockKey, std::shared_ptr<QueuedBlock>> m_queued;
};
} // namespace ProjectIO
