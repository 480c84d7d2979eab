/*
 * Frames entries as messages for TCP and cuts received chunks back into entries. A message is its
 * total size, header included, followed by the entry. Since chunks end anywhere, the assembler
 * keeps the unfinished bytes of each connection between calls: of a 100-byte message that arrives
 * as 60 and 40 bytes, the first call only stores and the second reports the entry.
 */
#include "multiplayer/tcpmessages.h"

#include "multiplayer/datagram.h"
#include "statesync/istateprocessor.h"
#include "zrframework/zrlog.h"

#include <cstring>

namespace Multiplayer
{
namespace
{
constexpr size_t k_sendChunkBytes = 32768;
constexpr size_t k_headerBytes = sizeof(TCPPacketHeader);
constexpr size_t k_minMessageBytes = k_headerBytes + sizeof(IStateProcessor::Types);
constexpr size_t k_maxStreams = 16;

/// Moves bytes from `source` until `target` holds `size`; false if they run out first.
bool FillTo(std::string& target, size_t size, std::string_view& source)
{
    // The min keeps the unsigned subtraction from wrapping when the target already holds more than
    // was asked for.
    const std::string_view taken = source.substr(0, size - std::min(size, target.size()));
    target += taken;
    source.remove_prefix(taken.size());
    return target.size() >= size;
}
} // namespace

bool MessageAssembler::Add(const Network::Packet& chunk, const std::function<void(std::string_view)>& onEntry)
{
    if (chunk.startsStream)
    {
        // A new connection may reuse the port of an old one, whose leftover bytes or broken state
        // must not carry over.
        m_streams.erase(chunk.port);
        // Connections that ended inside a message leave their streams behind.
        if (m_streams.size() >= k_maxStreams)
            m_streams.erase(m_streams.begin());
    }

    Stream& stream = m_streams[chunk.port];
    if (stream.isBroken)
        return true;

    // Each pass handles one message, and what is left in rest starts the next. The bytes are
    // cleared after a continue too, but not after the break, which leaves a partial message for
    // the next chunk.
    for (std::string_view rest = ViewOf(chunk); FillTo(stream.bytes, k_headerBytes, rest); stream.bytes.clear())
    {
        TCPPacketHeader header;
        std::memcpy(&header, stream.bytes.data(), sizeof header);
        if (header.dataSize == 0)
            continue;

        if (header.dataSize < k_minMessageBytes || header.dataSize > k_maxTCPMessageBytes)
        {
            // The stream stays in the map with this mark, so later chunks are ignored until a new
            // connection starts on the port.
            stream.isBroken = true;
            return false;
        }
        if (!FillTo(stream.bytes, header.dataSize, rest))
            break;
        // The entry is a view of the stream's buffer, which is cleared right afterwards, so the
        // callback must copy what it wants to keep.
        onEntry(std::string_view(stream.bytes).substr(k_headerBytes));
    }

    if (stream.bytes.empty())
        m_streams.erase(chunk.port);
    return true;
}

std::string MakeSupplementalImageEntry(const std::string& name, const ZR::FileHandle& image)
{
    return Pack(IStateProcessor::SupplementalImage, name, image.Valid() ? image : ZR::FileHandle::CreateInMemory());
}

std::vector<Network::Packet> MakeTCPMessage(std::string_view entry)
{
    const uint64_t size = k_headerBytes + entry.size();
    if (size > k_maxTCPMessageBytes)
    {
        QZWARNING("An image of %zu bytes is too large to be shared", entry.size());
        return {};
    }

    const std::string message = Pack(size).append(entry);
    std::vector<Network::Packet> chunks;
    // A message of 70,000 bytes becomes chunks of 32,768, 32,768 and 4,464; the chunk limit also
    // keeps each length within 16 bits.
    for (size_t start = 0; start < message.size(); start += k_sendChunkBytes)
        chunks.emplace_back(&message[start], static_cast<uint16_t>(std::min(k_sendChunkBytes, message.size() - start)));
    return chunks;
}
} // namespace Multiplayer
