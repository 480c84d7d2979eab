#pragma once

#include "multiplayer/serverinfo.h"

#include <string>
#include <vector>

/// The client of the room directory at the address in the setting "backendURL".
///
/// Any thread may call it; each call waits for one HTTP request. No address, a failed request and a reply of the wrong
/// shape all give the same result: false, an empty list, or a room named "DNE".
class ServerSecretaryRelay
{
public:
    ServerSecretaryRelay() = default;

    /// The public rooms.
    static std::vector<ServerInfo> GetServerInfos();
    static ServerInfo FindPrivateRoom(const std::string& accessCode);
    static bool checkValidRoomHash(const std::string& hash);

    /// Six random digits and small letters that no room is known to have. The code is not reserved.
    const std::string GetAccessCode() const;
    /// The owner's bookings, without their durations.
    std::vector<PrivateRoomInfo> GetPrivateRooms() const;
    bool SchedulePrivateInstance(const PrivateRoomInfo& room) const;
    static bool DeleteScheduledRoom(const std::string& accessCode);

    /// Removes the host's "token.json".
    static void DeleteTokenPath();

#ifndef SWIG
    static constexpr const char* k_noSuchRoom = "DNE";
#endif

private:
    std::string m_ownerKey = "-1";
};
