#pragma once

#include "online/http/urlrequest.h"

#include <atomic>
#include <memory>
#include <mutex>

class MoleculeReader;

/// Puts a protein structure into the user's stock (`MoleculeFiles`), from the Protein Data Bank or from a file.
/// One thread loads, and is blocked meanwhile; any other may watch and cancel. A load that fails or is cancelled
/// leaves the files of earlier ones as they were.
class MolecularDownloader
{
public:
    enum State : int32_t
    {
        Idle,
        Downloading,
        Parsing,
        Done,
        Failed,
        Cancelled
    };

    /// Fetches the ".pdb" file, or else the ".cif", from the setting "pdbDownloadURL" into the documents folder.
    bool DownloadPDB(const std::string& identifier);
    /// The extension must be ".pdb", ".ent", ".brk" or ".cif".
    bool LoadPDB(const std::string& path);
    /// The load under way then ends as `Failed`.
    void Cancel();

    State GetState() const { return m_state; }
    int GetDownloadPercentage() const { return m_downloadPercentage; }
    int GetParsingPercentage() const;

private:
    /// Null if cancelled before it began.
    WebUtils::UrlResponsePtr DownloadFile(const std::string& fileName);
    bool Keep(const std::string& identifier, const std::string& extension, const std::string& contents);
    bool Store(const std::string& path, const std::string& identifier, const std::string& extension);
    bool Finish(bool succeeded);

    std::atomic<State> m_state = Idle;
    std::atomic<int> m_downloadPercentage = 0;
    /// Guards the two below, and the steps from one state to the next.
    mutable std::mutex m_mutex;
    WebUtils::UrlRequest m_request;
    std::shared_ptr<MoleculeReader> m_reader;
};
