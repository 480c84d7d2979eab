#pragma once

class GUIActor;
class VoxelProject;

/// Shows the project's frame, its remembered frame and its playback in the menu. A slider that is held keeps its place,
/// and its label shows where it is.
void ShowMovieControls(GUIActor& menu, const VoxelProject& project);

/// Remembers the shown frame, and shows the one that was remembered.
void SwapWithAltFrame(VoxelProject& project);
