#pragma once

#include "statesync/worldvalues.h"

#include <cstddef>

namespace StateSync
{
/// A field of `WorldValues` as a range of bytes, which is the safe way to point at one that is not aligned.
struct ValueField
{
    size_t offset;
    size_t size;

    char* In(WorldValues& values) const { return reinterpret_cast<char*>(&values) + offset; }
};

/// Of a `Confetti`, the part that is stored and sent.
constexpr size_t k_confettiBytes = offsetof(Confetti, padding);
} // namespace StateSync

#define VALUE_FIELD(name)                                                                                              \
    (StateSync::ValueField{offsetof(StateSync::WorldValues, name), sizeof(StateSync::WorldValues::name)})
