#pragma once

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

/// The storage service that a retrieve runs while the archive sends the study: on its own port and thread, it
/// accepts only associations that call this system's title, and writes only instances of the study asked for, whose
/// UIDs are sound and agree with the request, as "<modality>.<SOP Instance UID>" in the folder. Each file is whole
/// or absent.
class DicomStore
{
public:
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
