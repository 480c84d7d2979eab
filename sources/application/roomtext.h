#pragma once

class Core;

/// What the application says on the room's screens, anew for every frame.
namespace RoomText
{
/// The welcome while nothing is open, and the warning of demo mode.
void PushWelcome(Core& core);
/// The local server with its clients, and the session with its users.
void PushSession(Core& core);
} // namespace RoomText
