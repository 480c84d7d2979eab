/*
 * Uploads a data set or presentation with its thumbnail and builds the address of the web form
 * that completes the submission. HandleUpload prepares each file, writing a thumbnail or an
 * archive into the local application data where needed, and sends it through UploadFile, which
 * asks the relay for a storage address and then transfers the data to it. Failures travel as text:
 * a message takes the place of the address and is encoded into the form's address like one. Files
 * written for the upload are removed after the attempt, so sending must come before deleting.
 */
#include "exhibra/relay/exhibrarelay.h"

#include "common/base64.h"
#include "online/backend.h"
#include "online/http/fileupload.h"
#include "online/http/service.h"
#include "online/userauthenticator.h"
#include "room/roommanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <json/value.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <limits>

namespace
{
constexpr const char* k_uploadFailed =
    "The automatic upload for this item has failed. Please select the proper file on the form";
// This marker and the next go into the form's address as plain text, where real values are in
// Base64.
constexpr const char* k_noThumbnail = "noThumbnail";
constexpr const char* k_noNotes = "noNotes";
constexpr const char* k_thumbnailKind = "thumbnails";
/// What the relay appends to the name for the files it writes itself.
constexpr const char* k_thumbnailSuffix = "_thumbnailForUpload.png";
constexpr const char* k_archiveSuffix = "_ForUpload.zip";
// Counted before encoding: 700 bytes become 936 characters of Base64, which keeps the form's
// address short.
constexpr size_t k_maxNotesBytes = 700;
constexpr int k_callsPerProgressStep = 100;
constexpr int k_storedMethod = 0;

std::string Encode(const std::string& text) { return Base64Encode(text.data(), static_cast<int>(text.size())); }

std::string Escape(const std::string& part)
{
    std::string escaped;
    WebUtils::UrlEncode(part, escaped);
    return escaped;
}

fs::path InUploadFolder(const std::string& file)
{
    return ZR::FileSystem::GetAbsolutePath(file, ZR::Location::LocalAppData);
}

/// The storage address for one file, from the relay; empty if it gave none.
std::string GetUploadUrl(const fs::path& path, uintmax_t size, const std::string& kind)
{
    const std::string relay = Backend::GetAddress(Backend::Service::UploadRelay);
    if (relay.empty())
        return {};
    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::GET);
    // The relay is told the file name and the exact size in the path, for example
    // getUrlUpload/presentations/talk.zip/1234, so the size must be that of the file as it will be
    // sent.
    request.SetUrl(JoinUrlPath(relay, "getUrlUpload", kind, Escape(path.filename().string()), std::to_string(size)));
    const WebUtils::UrlResponsePtr response = WebUtils::Service::GetInstance().Fetch(request);
    if (response->GetResponseCode() != WebUtils::UrlResponse::k_httpOk)
        return {};

    Json::Value reply;
    // The order matters: looking up a member of something that is not an object would throw, so
    // the type is checked first. A reply without a text "url" counts as no address.
    if (!WebUtils::ParseJson(response->GetBody(), reply) || !reply.isObject() || !reply["url"].isString())
        return {};
    return reply["url"].asString();
}

// Gives the path of the written image, or an empty path if the file could not be replaced.
fs::path WriteThumbnail(const std::string& name, const std::string& base64)
{
    const fs::path path = InUploadFolder(name + k_thumbnailSuffix);
    return ZR::ReplaceFile(path, Base64Decode(base64)) ? path : fs::path();
}

/// The project file and its snapshot, or else its backup, stored as they are.
fs::path ZipForUpload(const fs::path& project, const std::string& name)
{
    // The archive and its entries are named after `name`, not after the project's own file.
    const fs::path archive = InUploadFolder(name + k_archiveSuffix);
    ZR::FileHandle zipFile = ZR::FileSystem::OpenFile(archive, ZR::IFile::FILE_WRITE, ZR::Location::LocalAppData);
    if (!QZCHECK(zipFile.Valid(), "Can not create zip file!"))
        return {};
    ZR::ZipWriter writer(zipFile);
    const ZR::FileHandle projFile = ZR::FileSystem::OpenFile(project, ZR::IFile::FILE_READ, ZR::Location::WorkingDir);
    if (QZCHECK(projFile.Valid(), "The Upload has failed due to the project files not zipping correctly."))
        writer.AddFile(name + ".qzg", projFile, k_storedMethod);

    const fs::path folder = project.parent_path();
    // The snapshot is tried first, and the break keeps the backup out once the snapshot has been
    // added. Both are looked for beside the project, under `name`.
    for (const char* extension : {".qzm", ".bak"})
        if (const ZR::FileHandle companion =
                ZR::FileSystem::OpenFile(folder / (name + extension), ZR::IFile::FILE_READ, ZR::Location::WorkingDir);
            companion.Valid())
        {
            writer.AddFile(name + extension, companion, k_storedMethod);
            break;
        }
    // The archive counts only once the writer has finished it; otherwise the empty path tells
    // HandleUpload that there is nothing to send.
    return writer.Finish() ? archive : fs::path();
}

/// The web form's address for what was uploaded, with the texts in Base64, whose "+" and "/" go into the path as they
/// are.
std::string BuildSubmissionAddress(const std::string& fileAddress, const std::string& kind,
                                   const std::string& thumbnailAddress, const std::string& notes,
                                   const std::string& name)
{
    // With kind "presentation", no thumbnail, no notes and the name "abc", the path ends in
    // /noThumbnail/noNotes/YWJj.
    return Backend::GetAddress(Backend::Service::WebFront) + "/upload/" + kind + "/" + Encode(fileAddress) + "/" +
           (thumbnailAddress == k_noThumbnail ? thumbnailAddress : Encode(thumbnailAddress)) + "/" +
           (notes.empty() ? std::string(k_noNotes) : Encode(notes.substr(0, k_maxNotesBytes))) + "/" + Encode(name);
}

/// Removes a file that the relay wrote for the upload of `name`: a regular file of its own folder, named as it names
/// them. Anything else may be the user's, and stays.
void DeleteIfCreatedForUpload(const fs::path& path, const std::string& name)
{
    boost::system::error_code error;
    // The paths are rebuilt exactly as WriteThumbnail and ZipForUpload build them, so a change of
    // suffix or folder must reach all of them through the shared constants and InUploadFolder.
    const bool isMade =
        path == InUploadFolder(name + k_thumbnailSuffix) || path == InUploadFolder(name + k_archiveSuffix);
    // symlink_status does not follow a link, so a link in the file's place is not a regular file
    // and stays. The error code keeps both calls from throwing.
    if (isMade && fs::is_regular_file(fs::symlink_status(path, error)))
        fs::remove(path, error);
    else
        Print(LogInfo, "We won't delete something we didn't create");
}
} // namespace

void ExhibraRelay::SetRoomManager(RoomManager* roomManager, UserAuthenticator* authenticator)
{
    m_roomManager = roomManager;
    m_authenticator = authenticator;
}

std::string ExhibraRelay::ExhibraAddress()
{
    const std::string front = Backend::GetAddress(Backend::Service::WebFront);
    // Without an authenticator, a login or an encrypted front, the user gets the bare front page.
    if (!m_authenticator || !m_authenticator->IsLoggedIn() || !Backend::IsEncrypted(front))
        return front;
    return JoinUrlPath(front, "explore", Escape(m_authenticator->GetUserToken()), Escape(m_authenticator->GetEmail()));
}

std::string ExhibraRelay::HandleUpload(const std::string& kind, const std::string& name, const std::string& thumbnail,
                                       bool thumbnailIsFile, bool zipAsProject, const std::string& filePath,
                                       const std::string& notes)
{
    // The name becomes part of file names in the upload folder, so one that is not a plain file
    // name is refused: nothing is written or sent, and the failure text stands in for the
    // addresses.
    const bool isNameSafe = ZR::IsPlainFileName(name);
    std::string thumbnailAddress = k_noThumbnail;
    if (!thumbnail.empty() && !isNameSafe)
        thumbnailAddress = k_uploadFailed;
    else if (!thumbnail.empty())
    {
        const fs::path file = thumbnailIsFile ? fs::path(thumbnail) : WriteThumbnail(name, thumbnail);
        thumbnailAddress = UploadFile(k_thumbnailKind, file.string());
        // Harmless for an image the caller passed as a file, which does not bear the name that the
        // relay gives its own.
        DeleteIfCreatedForUpload(file, name);
    }

    std::string fileAddress = k_uploadFailed;
    if (isNameSafe && zipAsProject)
    {
        const fs::path archive = ZipForUpload(filePath, name);
        // An empty path means that packing failed, and the upload is not tried.
        fileAddress = archive.empty() ? k_uploadFailed : UploadFile(kind, archive.string());
        DeleteIfCreatedForUpload(archive, name);
    }
    else if (isNameSafe)
    {
        fileAddress = UploadFile(kind, filePath);
        // The file may be an archive that was already made for this name; one with another path or
        // name is left alone.
        if (filePath.find(".zip") != std::string::npos)
            DeleteIfCreatedForUpload(filePath, name);
    }

    // Drops the last letter, so the storage folder "presentations" becomes "presentation" in the
    // form's address.
    const std::string shownKind = kind.empty() ? kind : kind.substr(0, kind.size() - 1);
    return BuildSubmissionAddress(fileAddress, shownKind, thumbnailAddress, notes, name);
}

std::string ExhibraRelay::UploadFile(const std::string& kind, const std::string& path)
{
    // An empty path gives an empty address, not the failure text.
    if (path.empty())
    {
        Print(LogInfo, "%s was empty, returning an empty string", kind.c_str());
        return {};
    }
    boost::system::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // The error is tested along with the size, as file_size has no usable result when it fails.
    // The limit is 2147483647 bytes, and a larger file is refused before the relay is asked.
    if (error || size > uintmax_t(std::numeric_limits<int32_t>::max()))
        return k_uploadFailed;

    const std::string url = GetUploadUrl(path, size, kind);
    int progressCalls = 0;
    if (m_roomManager)
        m_roomManager->OpenProgressBar("Uploading to the Exhibra ...");
    // Without an address the transfer is skipped, and the bar opened above is still closed below.
    // The header asks the storage to make the file publicly readable.
    const bool isSent = !url.empty() && WebUtils::UploadFromFile(url, path, {"x-amz-acl: public-read"}, [&](float f) {
        // The first 100 calls return here and the 101st updates the bar, which spares the
        // interface a redraw for each block sent.
        if (++progressCalls <= k_callsPerProgressStep)
            return;
        progressCalls = 0;
        if (m_roomManager && f > 0)
            m_roomManager->UpdateProgressBar(f);
    });
    if (m_roomManager)
        m_roomManager->CloseProgressBar();
    // The query belongs to the upload request and not to the stored file: "a.zip?x=1" is returned
    // as "a.zip". Without a "?" the whole address is kept.
    return isSent ? url.substr(0, url.find('?')) : k_uploadFailed;
}
