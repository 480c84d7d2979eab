#include "capture/capturedplayback.h"

#include "core.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"

float GetPresentationPlayedSeconds(const Core& core)
{
    const PresentationManager* presentations = core.GetPresentationManager();
    if (!presentations || presentations->GetState() != PresentationManager::Playing)
        return 0;
    // A narration that has ended has added its clock to the presentation's already.
    const NarrationPlayer* narration = core.GetNarrationPlayer();
    const float current = narration && narration->IsReplaying() ? float(narration->GetElapsedSeconds()) : 0;
    return presentations->GetElapsedSeconds() + current;
}
