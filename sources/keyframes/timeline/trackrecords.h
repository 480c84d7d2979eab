#pragma once

#include "keyframes/timeline/keyframetimeline.h"
#include "keyframes/timeline/keypose.h"
#include "projectfileio/dbaccessor.h"
#include "statesync/worldstate.h"

#include <optional>
#include <string>
#include <string_view>

// The stored forms of both tracks (docs/keyframes.md): a count, then per key frame its start, its value and its hold.
// Decoding throws `std::exception` for a record that is cut short, damaged or from a newer version.

using CameraFrames = KeyFrameTimeline<KeyPose>::Frames;
using WorldStateFrames = KeyFrameTimeline<StateSync::WorldState>::Frames;
static_assert(std::is_same_v<WorldStateFrames, StateSync::WorldStateTrack>);

/// 72 bytes a key frame after the count.
std::string EncodeCameraTrack(const CameraFrames& frames);
/// A start that occurs twice keeps its first pose.
CameraFrames DecodeCameraTrack(std::string_view bytes);

std::string EncodeWorldStateTrack(const WorldStateFrames& frames);
/// A start that occurs twice keeps its last state. Each state has memory of its own.
WorldStateFrames DecodeWorldStateTrack(std::string_view bytes);

/// The movie stored under `key`, decoded where the database holds it; empty when there is none. Throws as
/// `DecodeWorldStateTrack`.
WorldStateFrames LoadWorldStateTrack(const ProjectIO::DBAccessor& db, const std::string& key);
/// Stores the movie unless `key` already holds exactly its record, so that a change that changes nothing writes
/// nothing; true when it wrote. `stored` is the record as last stored, and is kept so; while it is unknown, as after
/// a load, the database is asked instead.
bool StoreWorldStateTrack(ProjectIO::DBAccessor& db, const std::string& key, const WorldStateFrames& frames,
                          std::optional<std::string>& stored);

/// A state with memory of its own: the values, the audio, the sections and the image are copied, so that later
/// changes to either leave the other alone.
StateSync::WorldState CopyWorldState(const StateSync::WorldState& source);

/// Puts a copy of `source` into `target`'s own memory, so that references into `target`'s values still follow it.
void AssignWorldState(StateSync::WorldState& target, const StateSync::WorldState& source);
