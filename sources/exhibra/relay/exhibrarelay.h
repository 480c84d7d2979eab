#pragma once

#include <string>

class RoomManager;
class UserAuthenticator;

/// Publishes a data set or a presentation to the data-sharing service: uploads the files to the storage addresses
/// that the relay at the setting "exhibraRelayURL" hands out, and returns the address of the web form, under
/// "exhibraWebURL", on which the user completes the submission. Every step blocks the host's calling thread. The
/// thumbnail and the archive that it makes lie in the local application data until they have been sent; nothing else
/// is ever deleted.
class ExhibraRelay
{
public:
    /// Both are borrowed, and must be set before anything else.
    void SetRoomManager(RoomManager* roomManager, UserAuthenticator* authenticator);

    /// The service's page of the logged-in user; the user's token goes only to an https web front.
    std::string ExhibraAddress();

    /// `kind` is the storage folder of the file, as "presentations". The thumbnail is Base64 PNG, or the path of an
    /// image file. With `zipAsProject` the file is a project, packed with its snapshot or backup before it goes.
    std::string HandleUpload(const std::string& kind, const std::string& name, const std::string& thumbnail,
                             bool thumbnailIsFile, bool zipAsProject, const std::string& filePath,
                             const std::string& notes);

private:
    std::string UploadFile(const std::string& kind, const std::string& path);

    RoomManager* m_roomManager = nullptr;
    UserAuthenticator* m_authenticator = nullptr;
};
