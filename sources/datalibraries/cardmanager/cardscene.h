#pragma once

#include <string>

class CSharpCallback;
struct CardRecord;

/// What bringing the scene back to a card asks of the application: to open the card's projects and apply its view,
/// and to tell the session which projects it means to open. The application implements it and hands it to the card
/// manager. Frame thread only.
class CardScene
{
public:
    virtual ~CardScene() = default;

    /// With `isOwnChoice` this user's placement and settings go to the session; otherwise a connected session's hold.
    /// With `followingSession` the projects may be placeholders for the session's. The callback, which may be null,
    /// learns the main project's data type.
    virtual void Restore(const CardRecord& card, bool isOwnChoice, bool followingSession,
                         CSharpCallback* projectInfoCallback) = 0;
    /// Attaches the named project, as it is, in place of the card's. False if the main project did not open.
    virtual bool RestoreBeside(const CardRecord& card, const std::string& attachedName) = 0;

    /// Whether the session has the card's two projects open.
    virtual bool IsOpenInSession(const CardRecord& card) const = 0;
    /// The second name may be empty.
    virtual void AnnounceProjects(const std::string& name, const std::string& attachedName) = 0;
};
