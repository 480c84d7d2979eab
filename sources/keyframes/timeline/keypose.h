#pragma once

#include "zrframework/zrserialisation.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

/// A rigid pose with a uniform scale: what a camera key frame stores, and the form in which transforms are eased from
/// one key frame to the next. The secondary triple is carried along but nothing writes it yet.
struct KeyPose
{
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float scale = 1.f;
    glm::vec3 secondaryPosition{0.f};
    glm::quat secondaryRotation{1.f, 0.f, 0.f, 0.f};
    float secondaryScale = 1.f;

    /// Sixteen floats: each position, then its quaternion as x, y, z, w, then its scale.
    void Serialise(ZRSerialisation::Serialiser& s);
};

/// The translation, the length of the first column as the scale, and the rotation of the columns once that scale is
/// divided out. Shear and non-uniform scale are lost.
KeyPose DecomposeTransform(const glm::mat4& matrix);

/// Positions and scales linearly, rotations along the shorter arc, all with the same weight: 0 gives `from`, 1 gives
/// `to`.
KeyPose MixPoses(const KeyPose& from, const KeyPose& to, float weight);

/// The pose at `time` on the eased way from `from`, held until `fromTime`, to `to`, reached at `toTime`.
KeyPose BlendPoses(const KeyPose& from, int fromTime, const KeyPose& to, int toTime, int time);

/// How far `time` lies from `fromTime` to `toTime`, as a fraction.
float TransitionFraction(int fromTime, int toTime, int time);
/// The smooth step 3f² − 2f³ that eases a transition in and out.
float EaseInOut(float fraction);

/// The translation followed by the rotation, without the scale.
glm::mat4 RigidTransform(const KeyPose& pose);

template <class Value>
class KeyFrameTimeline;

/// A camera track's pose at `time`: held through each hold window, then moved linearly to the next start.
KeyPose GetPoseAt(const KeyFrameTimeline<KeyPose>& timeline, int time);
