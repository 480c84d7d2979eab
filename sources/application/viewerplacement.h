#pragma once

class Core;

/// Puts the viewer back in front of the data, facing +y: the desktop camera at the room's entrance, or a user in VR
/// half a metre before the project. In a session, where everyone has a place, it does nothing.
void PlaceViewerAtStart(Core& core);
/// The desktop's part of that, even in a session.
void PlaceCameraAtEntrance(Core& core);
/// Fills the intro track with the tour past the room's cameras that exist.
void AddIntroTour(Core& core);
