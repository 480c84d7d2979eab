/*
 * Completes the defaults of `WorldValues` and repairs values whose bytes were copied in from a
 * record.
 */
#include "statesync/worldvalues.h"

#include <algorithm>
#include <cstddef>

namespace StateSync
{
namespace
{
constexpr uint8_t k_unknownHardware = 6;

// Single flags, as byte offsets; the per-slot ones are handled in `Sanitise`. A new `bool` field
// needs an entry here.
constexpr size_t k_flagOffsets[] = {offsetof(WorldValues, shouldClearWhiteboard),
                                    offsetof(WorldValues, isRoomOn),
                                    offsetof(WorldValues, roiLocked),
                                    offsetof(WorldValues, useAutoBrightness),
                                    offsetof(WorldValues, overlapMasks),
                                    offsetof(WorldValues, cutMeshes),
                                    offsetof(WorldValues, isMoviePlaying),
                                    offsetof(WorldValues, isAttachedMoviePlaying),
                                    offsetof(WorldValues, isMirrorModeEnabled),
                                    offsetof(WorldValues, isRayCasterSaved),
                                    offsetof(WorldValues, spinData)};
} // namespace

// The arrays named here have no initialiser in the class, and the braces zero them.
WorldValues::WorldValues() : cutplanes{}, headTransforms{}, leftHandleTransforms{}, rightHandleTransforms{}, roi{}
{
    std::ranges::fill(hardwareTypes, k_unknownHardware);
}

void WorldValues::Sanitise()
{
    // Works on raw bytes because loading a `bool` that holds, say, 2 is undefined; here 2 becomes
    // 1.
    const auto normalise = [bytes = reinterpret_cast<unsigned char*>(this)](size_t offset) {
        bytes[offset] = bytes[offset] != 0;
    };

    std::ranges::for_each(k_flagOffsets, normalise);
    for (size_t slot = 0; slot < k_userSlotCount; ++slot)
    {
        normalise(offsetof(WorldValues, inactiveUsers) + slot);
        // A `Confetti` takes 16 bytes with its flag at 8, so slot 2's flag lies 40 bytes into the
        // array.
        normalise(offsetof(WorldValues, confetti) + slot * sizeof(Confetti) + offsetof(Confetti, flag));
    }
    // Overwrites only the last of 65 bytes, so a hash of 64 characters survives.
    multiTrackingHash[sizeof multiTrackingHash - 1] = '\0';
}
} // namespace StateSync
