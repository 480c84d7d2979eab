#pragma once

class Core;

/// What a film of a presentation has reached: the presentation's narrations played to the end, and the current one
/// so far. 0 while no presentation plays.
float GetPresentationPlayedSeconds(const Core& core);
