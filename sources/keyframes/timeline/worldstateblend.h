#pragma once

#include "statesync/worldstate.h"

/// The state shown at `time` on the way from `from`, held until `fromTime`, to `to`, which starts at `toTime`
/// (fromTime ≤ time < toTime). A fresh default state that receives only what a key-frame movie animates: transforms
/// eased rigidly (the project spinning `to`'s rotation count of whole turns about its axis and pivot), cut planes,
/// the region, the transfer function and the shader uniforms morphed, and a few values and sections kept from `from`.
/// Its apply flag is set.
StateSync::WorldState BlendWorldStates(const StateSync::WorldState& from, int fromTime, const StateSync::WorldState& to,
                                       int toTime, int time);

template <class Value>
class KeyFrameTimeline;

/// A world-state track's value at `time`, in memory of its own: the defaults when the track is empty, a copy of a
/// key frame while one is held, the blend between two otherwise.
StateSync::WorldState GetStateAt(const KeyFrameTimeline<StateSync::WorldState>& timeline, int time);
