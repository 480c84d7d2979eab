#pragma once

class MultiplayerClient;

/// What those who only follow a narration ask of it: whether it records, plays, is paused or replays, and whether it
/// only restores a narration's opening state. `NarrationPlayer` implements it and `Core` lends it. Frame thread only.
class NarrationStatus
{
public:
    virtual bool IsRecording() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool GetIsRestoringState() const = 0;
    /// Playing or paused: the scene shows the narration's world state.
    bool IsReplaying() const { return IsPlaying() || IsPaused(); }

protected:
    ~NarrationStatus() = default;
};

/// What may end a narration from outside it, as joining another room does.
class NarrationControls : public NarrationStatus
{
public:
    virtual bool StopPlaying() = 0;
    virtual bool StopRecording() = 0;

protected:
    ~NarrationControls() = default;
};

/// In a session, and while a narration plays, the scene follows the shared world state instead of the user's own
/// settings.
bool IsFollowingWorldState(const MultiplayerClient& client, const NarrationStatus& narration);

/// Tells a project's annotations, frame by frame, when the session or the playback whose annotations the scene showed
/// has ended. They then go back to what the project stores, so that a later edit, which is stored by its id, never
/// lands on a stored annotation in place of one that the session or the narration had under that id.
class SharedAnnotationsWatch
{
public:
    /// True at the first call after the session has ended or the narration has stopped playing. Either may be null.
    bool HasEnded(const MultiplayerClient* client, const NarrationStatus* narration);

private:
    bool m_wasShown = false;
};
