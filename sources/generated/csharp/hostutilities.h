#pragma once

// Small things that hosts call and the library itself has no use for.

#include "network/packet.h"
#include "projectfileio/project.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>
#include <string>

/// One more than the highest key code.
constexpr int MAX_KEY = 1024;

// Hosts can make and delete these two, which hold nothing.
struct LogType
{
};
struct found_goal
{
};

int CountSetBits(unsigned int bits);

/// `base` to the power of `exp`, which must not be negative. Wraps around at 32 bits.
int ipow(int base, int exp);

/// The time in UTC, as in "2026-03-05T14:07:09Z".
std::string GetCurrentTimestamp();

/// 0xAARRGGBB as "rrggbbaa".
std::string argbInt2rgbaHexStr(int color);

/// The most bytes that LZ4 makes of `size`.
unsigned int LZ4CompressBound(unsigned int size);

/// Reads the packet in place, so the handle must not outlive it.
ZR::FileHandle ConstructFileHandle(Network::Packet& packet);

ProjectIO::Project CreateTestProject();
