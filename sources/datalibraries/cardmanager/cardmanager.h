#pragma once

#include "datalibraries/cards/cardrecord.h"
#include "foundation/voxels/raster.h"
#include "platform/fs.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class CSharpCallback;
class CardDatabase;
class CardScene;
class Core;

/// Makes cards of the current view, keeps them, and brings the scene back to them. Every project is opened by
/// restoring a card.
///
/// For the frame thread, except that any thread may store, get and delete. Without the database (see `CardDatabase`)
/// nothing is stored, but pictures are still written and cards still restored. The callbacks stay the host's.
class CardManager
{
public:
    /// Without a `Core`, or with one that has no window, it can neither make cards nor restore them. In a host's
    /// window the user is told where damaged cards were set aside, that the last card stored was cut short, and when
    /// no card can be stored.
    CardManager(Core* core);
    CardManager();
    ~CardManager();

    /// The current view, without pictures; a default card if no project is open.
    CardRecord CreateCard();
    void CreateTest() {}

    /// Stores the card under a new name with the picture, whose bottom row comes first, and writes the picture to the
    /// user's pictures. Returns its path there at once; the card-saved callback follows in a later frame.
    std::string SaveCard(CardRecord card, Raster picture);
    /// For a picture taken now, never the same twice: "_2", "_3"... follow a name already taken. A project name that
    /// cannot be a folder's, as a peer's might be, gets no folder. Any thread.
    static std::string MakePicturePath(const std::string& projectName);
    bool SaveCardToDB(std::string projectName, std::string cardName, const CardRecord& card);
    /// These give a default card for one that is not there, and throw as `ZRSerialisation` does for a damaged one.
    CardRecord GetCard(std::string projectName, std::string cardName);
    ProjectCards GetProjectCards(std::string projectName);
    bool DeleteCard(std::string projectName, std::string cardName);

    static bool SaveCardToFile(const CardRecord& card, const boost::filesystem::path& path);
    static CardRecord GetSupplementalCard(const boost::filesystem::path& path);

    /// Opens the card's projects from the volume library and applies its view, in the next update. In a connected
    /// session other projects are only announced; they open when the session reports them, with `followingSession`.
    void RestoreState(CardRecord card, bool restoringSharedCard = false, bool followingSession = false);
    /// The same with this project attached in place of the card's, and without waiting for the session.
    void RestoreState(CardRecord card, std::string attachedProjectName);

    /// The card that has been announced to the session and is not yet restored.
    std::pair<bool, CardRecord> GetIsRestoringSharedCard() const { return m_sharedCard; }
    void SetIsRestoringSharedCard(bool isRestoring) { m_sharedCard = {isRestoring, CardRecord()}; }

    void SetCardSavedCallback(CSharpCallback* callback) { m_cardSavedCallback = callback; }
    /// Receives the data type of each project that a card opens.
    void SetRefreshProjectInfoCallback(CSharpCallback* callback) { m_refreshProjectInfoCallback = callback; }
    void SetRefreshProjectTreeViewCallback(CSharpCallback* callback) { m_refreshProjectTreeViewCallback = callback; }
    void SetRefreshPresentationTreeViewCallback(CSharpCallback* callback)
    {
        m_refreshPresentationTreeViewCallback = callback;
    }
    void RefreshProjectTreeView();
    void RefreshPresentationTreeView();

#ifndef SWIG
    CardDatabase& GetDatabase() const { return *m_db; }
    /// What restores cards; until the application hands it one, `RestoreState` does nothing.
    void SetScene(std::unique_ptr<CardScene> scene);
#endif

private:
    bool HasScene() const;
    bool CanRestore() const;
    /// For the next update, unless the manager is gone by then.
    void Defer(std::function<void()> work);

    Core* m_core;
    std::unique_ptr<CardScene> m_scene;
    std::shared_ptr<CardDatabase> m_db; ///< Shared with the saves under way.
    std::shared_ptr<void> m_lifetime = std::make_shared<char>();
    std::pair<bool, CardRecord> m_sharedCard;
    CSharpCallback* m_cardSavedCallback = nullptr;
    CSharpCallback* m_refreshProjectInfoCallback = nullptr;
    CSharpCallback* m_refreshProjectTreeViewCallback = nullptr;
    CSharpCallback* m_refreshPresentationTreeViewCallback = nullptr;
};
