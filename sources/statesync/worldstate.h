#pragma once

#include "foundation/records/audiobuffer.h"
#include "foundation/records/drawingnode.h"
#include "statesync/statebuffer.h"
#include "statesync/worldvalues.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace StateSync
{
/// A drawing node that a snapshot brought, and the slot of the user who made it.
struct ArrivedDrawingNode
{
    uint32_t slot;
    Records::DrawingNode node;
};

/// What every participant of a session sees alike. The scene reads it; changes go in through `MultiplayerClient`,
/// offline too.
///
///     const int palette = state.Values().colorPalette;
///     const auto labels = state.m_buffer.GetSlot(StateSync::Sections::Labels);
///
/// Usable only after `Reset`, and by one thread at a time. A copy shares the values, the audio and the image with its
/// source, and has its own state buffer; the audio only once a voice has been set, as until then there is none.
class WorldState
{
public:
    /// Back to the defaults, in new memory: references from `Values` and earlier copies no longer follow this state.
    void Reset();

    WorldValues& Values() { return *reinterpret_cast<WorldValues*>(m_values.GetPointer()); }
    const WorldValues& Values() const { return *reinterpret_cast<const WorldValues*>(m_values.GetPointerConst()); }

    /// The latest voice buffer of a user slot, silent before any. What came over the network is still scrambled.
    Records::AudioBuffer GetAudio(uint32_t slot) const;
    void SetAudio(uint32_t slot, const Records::AudioBuffer& audio);

    /// The world-state file: the versioned values, then the state buffer. Reading resets what the file lacks; a damaged
    /// file, or one whose values or sections are from a newer version, throws `std::exception` and leaves the state as
    /// it was.
    void Serialise(ZRSerialisation::Serialiser& s);

    ZR::FileHandle m_values;
    ZR::FileHandle m_audio;
    std::string m_supplementalImageName;
    ZR::FileHandle m_supplementalImage;
    StateBuffer m_buffer;
    /// The drawing nodes of the snapshots that this frame has applied, in order. The DrawingPoints section holds only
    /// those of the last one, so a frame that applies several snapshots would miss the others. Not part of the file.
    std::vector<ArrivedDrawingNode> m_arrivedDrawingNodes;
    /// An entry or a snapshot has been applied. The frame loop clears it once the scene has taken the state in.
    bool m_isDirty = false;
};

/// World states by key, each with a number of the track's own.
using WorldStateTrack = std::map<int, std::pair<WorldState, int>>;

/// The versioned values record. Reading leaves the fields that an older record lacks as they were.
void Serialise(ZRSerialisation::Serialiser& s, WorldValues& values);

/// Reading adds to the track, replacing equal keys. If it throws, the track is as it was.
void Serialise(ZRSerialisation::Serialiser& s, WorldStateTrack& track);
} // namespace StateSync
