#pragma once

class Core;

/// Steps the slides that the image arc shows, one `forward` or back. A podium showing a presentation's scenes turns to
/// the slides first. Frame thread only.
void StepSlides(const Core& core, bool forward);
