/*
 * Turns both tracks into byte records and back, and copies world states so that they share no file
 * memory. Decoding reads the whole record and then requires that nothing is left over. Storing
 * compares the encoded bytes with the last known record, or with the database while that is
 * unknown, before it writes.
 */
#include "keyframes/timeline/trackrecords.h"

#include "statesync/sectiontypes.h"

#include <stdexcept>
#include <vector>

using ZRSerialisation::Serialiser;

namespace
{
template <class T>
std::string Encode(T& value)
{
    ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(file, value);
    return std::string(file.GetView());
}

/// A record is damaged unless it ends where its last key frame does.
void RequireEnd(const ZRSerialisation::Serialiser& s)
{
    if (s.m_file.GetRemaining() != 0)
        throw std::runtime_error("The key-frame track record has bytes after its last key frame");
}

template <class T>
void Decode(std::string_view bytes, T& value)
{
    ZRSerialisation::Serialiser s(ZR::FileHandle::ViewOf(bytes), Serialiser::Reading);
    s(value);
    RequireEnd(s);
}

// A handle without a file stays without one, so an absent image or audio remains absent in the
// copy.
ZR::FileHandle CopyOfFile(const ZR::FileHandle& file)
{
    return file.Valid() ? ZR::FileHandle::CopyOf(file.GetView()) : ZR::FileHandle();
}

void CopyBytesInto(ZR::FileHandle& target, const ZR::FileHandle& source)
{
    const std::string_view bytes = source.GetView();
    // With equal sizes the bytes are overwritten in place and pointers into the target stay valid;
    // another size gives the target new memory.
    if (target.Valid() && target.GetSize() == bytes.size())
        std::memcpy(target.GetPointer(), bytes.data(), bytes.size());
    else
        target = CopyOfFile(source);
}
} // namespace

// The serialiser takes a non-const reference because one function serves reading and writing; here
// it writes.
std::string EncodeCameraTrack(const CameraFrames& frames) { return Encode(const_cast<CameraFrames&>(frames)); }

CameraFrames DecodeCameraTrack(std::string_view bytes)
{
    // Read as a list and then inserted in order, because a map's range constructor skips a start
    // it already holds.
    std::vector<std::pair<int, std::pair<KeyPose, int>>> read;
    Decode(bytes, read);
    return CameraFrames(read.begin(), read.end());
}

std::string EncodeWorldStateTrack(const WorldStateFrames& frames)
{
    return Encode(const_cast<WorldStateFrames&>(frames));
}

WorldStateFrames DecodeWorldStateTrack(std::string_view bytes)
{
    WorldStateFrames frames;
    ZRSerialisation::Serialiser s(ZR::FileHandle::ViewOf(bytes), Serialiser::Reading);
    StateSync::Serialise(s, frames);
    RequireEnd(s);
    return frames;
}

WorldStateFrames LoadWorldStateTrack(const ProjectIO::DBAccessor& db, const std::string& key)
{
    // Stays empty unless the database passes a record to the callback.
    WorldStateFrames frames;
    db.ReadRaw(key, [&](std::string_view bytes) { frames = DecodeWorldStateTrack(bytes); });
    return frames;
}

bool StoreWorldStateTrack(ProjectIO::DBAccessor& db, const std::string& key, const WorldStateFrames& frames,
                          std::optional<std::string>& stored)
{
    std::string bytes = EncodeWorldStateTrack(frames);
    // An unknown record, nullopt, compares unequal to any bytes, so the database is then asked
    // below.
    bool isStored = stored == bytes;
    if (!stored)
        db.ReadRaw(key, [&](std::string_view record) { isStored = record == bytes; });
    const bool wrote = !isStored && db.PutRaw(key, bytes);
    // A failed write leaves the record unknown, so the next call compares with the database again.
    // The result is false both then and when nothing had changed.
    stored = isStored || wrote ? std::optional(std::move(bytes)) : std::nullopt;
    return wrote;
}

StateSync::WorldState CopyWorldState(const StateSync::WorldState& source)
{
    StateSync::WorldState copy;
    copy.m_values = CopyOfFile(source.m_values);
    copy.m_audio = CopyOfFile(source.m_audio);
    copy.m_buffer = StateSync::StateBuffer(source.m_buffer);
    copy.m_supplementalImageName = source.m_supplementalImageName;
    copy.m_supplementalImage = CopyOfFile(source.m_supplementalImage);
    copy.m_isDirty = source.m_isDirty;
    return copy;
}

void AssignWorldState(StateSync::WorldState& target, const StateSync::WorldState& source)
{
    // Values and audio go through CopyBytesInto to keep their memory where the sizes match; the
    // image gets a new copy each time. The target's m_isDirty is left as it was, unlike in
    // CopyWorldState.
    CopyBytesInto(target.m_values, source.m_values);
    CopyBytesInto(target.m_audio, source.m_audio);
    target.m_buffer = StateSync::StateBuffer(source.m_buffer);
    target.m_supplementalImageName = source.m_supplementalImageName;
    target.m_supplementalImage = CopyOfFile(source.m_supplementalImage);
}
