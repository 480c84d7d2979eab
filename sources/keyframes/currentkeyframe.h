#pragma once

class Core;

/// After an edit of the scene: while key frames are on and the movie has a key frame at the current time, records
/// that key frame again from the live state, keeping its viewpoint, so that it holds the edit.
void UpdateWorldStateKeyFrame(Core& core);

/// Whether a movie is being filmed, which hides the tools' own drawings; false for a core without key frames.
bool IsCapturingKeyFrames(const Core& core);

/// True while a capture films a narration that plays: the film follows the narrator's path, not the viewer's.
bool IsFilmingNarration(const Core& core);
