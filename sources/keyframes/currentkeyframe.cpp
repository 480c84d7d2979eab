/*
 * Answers questions about filming and writes scene edits back into the movie's key frame at the
 * current time.
 */
#include "keyframes/currentkeyframe.h"

#include "core.h"
#include "keyframes/keyframemanager.h"
#include "narration/narrationplayer.h"

void UpdateWorldStateKeyFrame(Core& core)
{
    KeyFrameManager* keyFrames = core.GetKeyFrameManager();
    if (!keyFrames || !keyFrames->GetAreKeyFramesActive())
        return;
    const auto [start, hold] = keyFrames->GetKeyFrameTime(KeyFrameManager::MovieTrack);
    // Away from a key frame nothing is recorded, so an edit never creates a new one.
    if (std::pair(start, hold) != k_noKeyFrame)
        keyFrames->GetKeyFrameTrack(KeyFrameManager::MovieTrack)->AddWorldStateKeyFrame(start, hold, false);
}

bool IsCapturingKeyFrames(const Core& core)
{
    const KeyFrameManager* keyFrames = core.GetKeyFrameManager();
    return keyFrames && keyFrames->GetIsCapturing();
}

// Needs a core that has both a key frame manager and a narration player.
bool IsFilmingNarration(const Core& core)
{
    return core.GetKeyFrameManager()->GetIsCapturing() &&
           core.GetNarrationPlayer()->GetState() == NarrationPlayer::Playing;
}
