/*
 * Holds the arithmetic that carries a pose from one key frame to the next. A matrix is split into
 * a pose, two poses are mixed by a weight, and a pose can be turned back into a matrix. The weight
 * is the elapsed fraction of the transition: BlendPoses eases it first, while GetPoseAt uses it as
 * it is.
 */
#include "keyframes/timeline/keypose.h"

#include "keyframes/timeline/keyframetimeline.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
// Naming the components fixes the stored order, which differs from glm's constructor, where w
// comes first.
void SerialiseQuat(ZRSerialisation::Serialiser& s, glm::quat& q) { s(q.x, q.y, q.z, q.w); }
} // namespace

void KeyPose::Serialise(ZRSerialisation::Serialiser& s)
{
    s(position);
    SerialiseQuat(s, rotation);
    s(scale, secondaryPosition);
    SerialiseQuat(s, secondaryRotation);
    s(secondaryScale);
}

KeyPose DecomposeTransform(const glm::mat4& matrix)
{
    KeyPose pose;
    pose.position = glm::vec3(matrix[3]);
    pose.scale = glm::length(matrix[0]);
    // quat_cast expects a pure rotation, so the scale has to be divided out of the columns first.
    glm::mat3 rotation(matrix);
    for (int column = 0; column < 3; ++column)
        rotation[column] /= pose.scale;
    pose.rotation = glm::quat_cast(rotation);
    return pose;
}

KeyPose MixPoses(const KeyPose& from, const KeyPose& to, float weight)
{
    KeyPose pose;
    pose.position = glm::mix(from.position, to.position, weight);
    pose.rotation = glm::slerp(from.rotation, to.rotation, weight);
    pose.scale = glm::mix(from.scale, to.scale, weight);
    pose.secondaryPosition = glm::mix(from.secondaryPosition, to.secondaryPosition, weight);
    pose.secondaryRotation = glm::slerp(from.secondaryRotation, to.secondaryRotation, weight);
    pose.secondaryScale = glm::mix(from.secondaryScale, to.secondaryScale, weight);
    return pose;
}

float TransitionFraction(int fromTime, int toTime, int time)
{
    return float(time - fromTime) / float(toTime - fromTime);
}

// A quarter of the way, 0.25, gives 0.1875 − 0.03125 = 0.15625, a slow start; 0, 0.5 and 1 stay as
// they are.
float EaseInOut(float fraction) { return 3.f * fraction * fraction - 2.f * fraction * fraction * fraction; }

KeyPose BlendPoses(const KeyPose& from, int fromTime, const KeyPose& to, int toTime, int time)
{
    return MixPoses(from, to, EaseInOut(TransitionFraction(fromTime, toTime, time)));
}

glm::mat4 RigidTransform(const KeyPose& pose)
{
    return glm::translate(glm::mat4(1.f), pose.position) * glm::mat4_cast(pose.rotation);
}

KeyPose GetPoseAt(const KeyFrameTimeline<KeyPose>& timeline, int time)
{
    const TimelineSample<KeyPose> sample = timeline.SampleAt(time);
    // An empty timeline gives the default pose, which is the identity.
    if (!sample.from)
        return {};
    if (!sample.to)
        return *sample.from;
    return MixPoses(*sample.from, *sample.to, TransitionFraction(sample.fromTime, sample.toTime, time));
}
