#pragma once

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

/// The storage service that a retrieve runs while the archive sends the study: on its own port and thread, it
/// accepts only associations that call this system's title, and writes only instances of the study asked for, whose
/// UIDs are sound and agree with the request, as "<modality>.<SOP Instance UID>" in the folder. Each file is whole
/// or absent. It serves one association at a time, so a peer that falls silent is cut off soon: one that pauses while
/// it asks for an association after `k_requestSeconds`, and an accepted one that sends nothing after `k_idleSeconds`.
class DicomStore
{
public:
    /// Well below the usual ACSE timeout of 30 s, so that an archive's sub-association that waits behind a silent
    /// peer still gets through.
    static constexpr uint32_t k_requestSeconds = 2;
    static constexpr uint32_t k_idleSeconds = 10;

    struct Settings
    {
        uint16_t port = 0;
        std::string ownTitle;
        boost::filesystem::path folder;
        std::string studyInstanceUid;
    };

    explicit DicomStore(Settings settings);
    /// Stops listening, after the association being served.
    ~DicomStore();

    /// Opens the port and starts serving; false, with the toolkit's message logged, if the port cannot be had.
    bool Start();
    int GetStoredCount() const { return m_storedCount; }

private:
    class Provider;

    std::unique_ptr<Provider> m_provider;
    std::atomic<bool> m_isStopping = false;
    std::atomic<int> m_storedCount = 0;
    std::thread m_thread;
};
