#pragma once

class MultiplayerClient;

/// Whether an edit of an annotation goes into the project's database. A kiosk ("demoMode") saves nothing, and the edits
/// of a session or a recording belong to that. Imports and migrations do not ask. Without a client there is no
/// session.
bool MayStoreEdits(const MultiplayerClient* session);
