#pragma once

#include <glm/vec2.hpp>

class GUIActor;

/// Fails the test for each shown text of the tree that runs past the button, card or panel it is written on, is cut by
/// its clip rectangle, or runs into another text. The tree must have been laid out for a view of that DPI.
void ExpectTextsFit(const GUIActor& root, glm::ivec2 dpi);
