#pragma once

#include <cstdint>
#include <string>

/// A server that can be joined, as local discovery or the room directory describes it.
struct ServerInfo
{
    uint32_t address = 0;   ///< IPv4, first octet in the most significant byte.
    std::string accessCode; ///< Filled only by local discovery.
    std::string name;
    std::string region;
    std::string procHash; ///< See `StateProcessorRegister::GetProcessorHash`.
    int32_t userCount = 0;
    double pingTime = 0; ///< For the host's use.
};

/// A booked room.
struct PrivateRoomInfo
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    double duration = 0;
    std::string accessCode;
};
