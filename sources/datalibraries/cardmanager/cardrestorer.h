#pragma once

#include "datalibraries/cardmanager/cardscene.h"

#include <string>

class CSharpCallback;
class Core;
class VoxelProject;
struct CardRecord;

/// Brings the scene to one card. Frame thread only; it borrows the card.
class CardRestorer
{
public:
    /// With `isOwnChoice` this user's placement and settings go to the session; otherwise a connected session's hold.
    /// With `followingSession` the projects may be placeholders for the session's.
    CardRestorer(Core& core, const CardRecord& card, bool isOwnChoice, bool followingSession);

    /// The callback, which may be null, learns the main project's data type.
    void Restore(CSharpCallback* projectInfoCallback);
    /// Attaches the named project, as it is, in place of the card's. False if the main project did not open.
    bool RestoreBeside(const std::string& attachedName);

private:
    void ResetMenus();
    VoxelProject* OpenMain();
    VoxelProject* OpenAttached(const std::string& name);
    void NameProject(VoxelProject& volume, const std::string& name, const std::string& nameInSession);
    void ApplyAttachedView(VoxelProject& attached);
    void ApplyView(VoxelProject& volume);
    void FinishRestoringNarration();
    void Present(VoxelProject& attached);
    void AlignWorld();
    bool IsConnected() const;
    bool MayPlace() const { return m_isOwnChoice || !IsConnected(); }

    Core& m_core;
    const CardRecord& m_card;
    bool m_isOwnChoice;
    bool m_followingSession;
};

/// Whether the session has the card's two projects open.
bool IsOpenInSession(const Core& core, const CardRecord& card);
/// The second name may be empty.
void AnnounceProjects(Core& core, const std::string& name, const std::string& attachedName);

/// The scene of the application's `Core`, which it borrows, restored through a `CardRestorer` for each card.
class CoreCardScene : public CardScene
{
public:
    explicit CoreCardScene(Core& core) : m_core(core) {}

    void Restore(const CardRecord& card, bool isOwnChoice, bool followingSession,
                 CSharpCallback* projectInfoCallback) override;
    bool RestoreBeside(const CardRecord& card, const std::string& attachedName) override;
    bool IsOpenInSession(const CardRecord& card) const override;
    void AnnounceProjects(const std::string& name, const std::string& attachedName) override;

private:
    Core& m_core;
};
