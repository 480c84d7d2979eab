/*
 * Default additions that only log an error, so a track overrides just the kind it supports.
 */
#include "keyframes/itrack.h"

#include "zrframework/zrlog.h"

namespace
{
void RefuseAddition() { QZERROR("Attempt to use not implemented keyframe addition."); }
} // namespace

void ITrack::AddCameraKeyFrame(int, int, const glm::mat4&) { RefuseAddition(); }

void ITrack::AddWorldStateKeyFrame(int, int, bool) { RefuseAddition(); }
