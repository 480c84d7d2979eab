/*
 * Writes and recognises the start of a datagram: the protocol id, then the header.
 */
#include "multiplayer/wireformat.h"

#include "multiplayer/datagram.h"
#include "multiplayer/sessionsettings.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"
#include "zrframework/zrserialisation.h"

const char* qz_protocol_id = "qz01";
const char* s_audioEncryptionKey = Multiplayer::k_defaultAudioKey;

ZR::FileHandle ConstructPacketBody(std::vector<char>& body, UDPPacketHeader header)
{
    // The file borrows the memory of `body`, so `body` has to outlive the returned handle and must
    // not be resized meanwhile.
    const ZR::FileHandle file(new ZR::MemoryFileNoCopy(body.data(), body.size()), {});
    const Network::Packet prefix = Multiplayer::MakeDatagram(header);
    ZRSerialisation::Serialiser(file, ZRSerialisation::Serialiser::Writing)
        .WriteBytes(prefix.data.get(), prefix.length);
    return file;
}

bool TevoranPrefix(ZR::FileHandle& file)
{
    // Consumes these bytes, whatever the answer.
    char id[Multiplayer::k_protocolIdBytes] = {};
    file.Read(id, sizeof id);
    return Multiplayer::IsProtocolId({id, sizeof id});
}
