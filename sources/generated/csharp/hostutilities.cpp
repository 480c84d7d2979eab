/*
 * Small independent helpers that share no state: bit and colour arithmetic, or a single call into
 * another library.
 */
#include "generated/csharp/hostutilities.h"

#include "projectfileio/timestamp.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <bit>

int CountSetBits(unsigned int bits) { return std::popcount(bits); }

int ipow(int base, int exp)
{
    if (!QZCHECK(exp >= 0, "Exponent of ipow must be > 0"))
        return 1;
    uint32_t result = 1;
    // Squares the base while halving the exponent: for 3 to the 5th it takes 3, skips 9 and takes
    // 81, giving 243. Unsigned, so overflow wraps.
    for (uint32_t square = base; exp > 0; exp /= 2, square *= square)
    {
        if (exp % 2)
            result *= square;
    }
    return static_cast<int>(result);
}

std::string GetCurrentTimestamp() { return ProjectIO::FormatTimestamp(); }

// Rotating moves alpha from the top byte to the bottom: 0xFF102030 becomes "102030ff".
std::string argbInt2rgbaHexStr(int color) { return ZR::Format("%08x", std::rotl(static_cast<uint32_t>(color), 8)); }

unsigned int LZ4CompressBound(unsigned int size) { return size + size / 255 + 16; }

ZR::FileHandle ConstructFileHandle(Network::Packet& packet)
{
    return ZR::FileHandle::ViewOf({reinterpret_cast<const char*>(packet.data.get()), packet.GetLength()});
}

ProjectIO::Project CreateTestProject() { return ProjectIO::Project::CreateTestProject(); }
