/*
 * Puts a podium in any other mode into `Recorder` before stepping the preview; either of the two
 * may be missing.
 */
#include "toolchain/tools/common/slidestepping.h"

#include "core.h"
#include "stage/podium.h"
#include "stage/preview.h"

void StepSlides(const Core& core, bool forward)
{
    if (Podium* podium = core.GetPodium(); podium && podium->GetMode() != Podium::Recorder)
        podium->SetMode(Podium::Recorder);
    if (Preview* preview = core.GetPreview())
        forward ? preview->NextSlide() : preview->PreviousSlide();
}
