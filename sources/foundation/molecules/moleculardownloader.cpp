/*
 * Fetches or opens a structure file, parses it and writes the molecule to the user's stock.
 * DownloadPDB goes through DownloadFile and Keep, LoadPDB goes straight to Store, and both end in
 * Finish. The state tells other threads how far the load is. Cancel reads it to decide whether to
 * stop the request or the reader, so each is stored under the mutex together with the state that
 * announces it.
 */
#include "foundation/molecules/moleculardownloader.h"

#include "configsettings/configmanager.h"
#include "foundation/molecules/mmcifreader.h"
#include "foundation/molecules/pdbreader.h"
#include "online/http/service.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

namespace
{
constexpr const char* k_defaultBaseUrl = "https://files.rcsb.org/download/";
constexpr int k_httpNotFound = 404;

std::shared_ptr<MoleculeReader> CreateReader(const std::string& extension)
{
    // The match is exact and case-sensitive; another extension gives no reader, and Store then
    // fails.
    if (extension == ".cif")
        return std::make_shared<MmcifReader>();
    if (extension == ".pdb" || extension == ".ent" || extension == ".brk")
        return std::make_shared<PDBReader>();
    return nullptr;
}
} // namespace

bool MolecularDownloader::DownloadPDB(const std::string& identifier)
{
    // Clears a Cancelled left by an earlier load, which would make DownloadFile give up at once.
    m_state = Idle;
    if (!ZR::IsPlainFileName(identifier))
    {
        NotificationMessage("Failed to download %s: that is not an identifier.", identifier.c_str());
        return Finish(false);
    }

    int status = 0;
    for (const char* extension : {".pdb", ".cif"})
    {
        const WebUtils::UrlResponsePtr response = DownloadFile(identifier + extension);
        if (m_state == Cancelled || !response)
            return Finish(false);

        status = response->GetResponseCode();
        if (status == WebUtils::UrlResponse::k_httpOk && response->GetStatus() != WebUtils::RequestStatus::FAILED)
            return Finish(Keep(identifier, extension, response->GetBody()));
        // Only "not found" leads on to the next extension: "1abc.pdb" answered by 404 is followed
        // by "1abc.cif", while a 500 ends the search.
        if (status != k_httpNotFound)
            break;
    }

    NotificationMessage("Failed to download %s Response: %d", identifier.c_str(), status);
    return Finish(false);
}

WebUtils::UrlResponsePtr MolecularDownloader::DownloadFile(const std::string& fileName)
{
    std::string encodedName;
    WebUtils::UrlEncode(fileName, encodedName);
    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::GET);
    request.SetUrl(ConfigManager::GetEarlyStringVariable("pdbDownloadURL", k_defaultBaseUrl) + encodedName);
    request.SetProgressCallback([this](int percentage) { m_downloadPercentage = percentage; });
    {
        const std::lock_guard lock(m_mutex);
        // Checked and changed under one lock, so a Cancel either comes first and no fetch begins,
        // or finds the stored request to cancel.
        if (m_state == Cancelled)
            return nullptr;
        m_state = Downloading;
        m_downloadPercentage = 0;
        m_request = request;
    }
    return WebUtils::Service::GetInstance().Fetch(request);
}

/// The download takes the place of an earlier one only once it has proved readable.
bool MolecularDownloader::Keep(const std::string& identifier, const std::string& extension, const std::string& contents)
{
    ZR::FileReplacement file(ZR::FileSystem::GetAbsolutePath(identifier + extension, ZR::Location::Documents));
    // The order matters: the temporary file is written, then parsed and stored, and Commit is
    // reached only if both succeeded.
    return ZR::ReplaceFile(file.GetTemporaryPath(), contents) &&
           Store(file.GetTemporaryPath().string(), identifier, extension) && file.Commit();
}

bool MolecularDownloader::LoadPDB(const std::string& path)
{
    m_state = Idle;
    // "1abc.ent" is stored under the name "1abc" and read according to ".ent".
    return Finish(Store(path, fs::path(path).stem().string(), fs::path(path).extension().string()));
}

bool MolecularDownloader::Store(const std::string& path, const std::string& identifier, const std::string& extension)
{
    const std::shared_ptr reader = CreateReader(extension);
    {
        const std::lock_guard lock(m_mutex);
        if (m_state == Cancelled || !reader)
            return false;
        m_state = Parsing;
        m_reader = reader;
    }

    // Parsed without the lock, so that Cancel and GetParsingPercentage can get at the reader
    // meanwhile.
    const Molecule* molecule = reader->Parse(path);
    // An error page, say, is well-formed PDB text without a single record.
    if (molecule && molecule->chains.empty())
        NotificationMessage("Error parsing \"%s\".\nIt holds no atoms.", path.c_str());
    return molecule && !molecule->chains.empty() && MoleculeFiles::WriteMolecule(identifier, *molecule);
}

bool MolecularDownloader::Finish(bool succeeded)
{
    m_state = succeeded ? Done : Failed;
    return succeeded;
}

void MolecularDownloader::Cancel()
{
    const std::lock_guard lock(m_mutex);
    // The exchange yields the state that was interrupted; in any but these two there is nothing to
    // stop.
    const State interrupted = m_state.exchange(Cancelled);
    if (interrupted == Downloading)
        WebUtils::Service::GetInstance().Cancel(m_request);
    else if (interrupted == Parsing)
        m_reader->Cancel();
}

int MolecularDownloader::GetParsingPercentage() const
{
    const std::lock_guard lock(m_mutex);
    // The reader is kept after parsing, so its last percentage remains until the next one takes
    // its place.
    return m_reader ? m_reader->GetPercentage() : 0;
}
