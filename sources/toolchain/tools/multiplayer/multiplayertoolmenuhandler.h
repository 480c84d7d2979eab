#pragma once

#include "toolchain/toolmenuhandler.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AudioScene;

/// The session's menu in the hand: the other users with their colour, a teleport to each and the leader's mark; the
/// avatar's emotion, the microphone, the leader's place, mirror mode and leaving. The list is built again when the
/// session's users, the client's state, the leader or a listed name change, and when the other hand's menu marks
/// this one. Frame thread only.
class MultiplayerToolMenuHandler : public ToolMenuHandler
{
public:
    static constexpr float k_itemHeight = 165;

    explicit MultiplayerToolMenuHandler(Tool* tool);
    ~MultiplayerToolMenuHandler() override;

    void Update(float seconds) override;
    bool WantsWristMenuActions() const override { return true; }

    /// Stands the user in the other user's place, looking their way. Nothing for a slot that has left or a head that
    /// is not finite.
    void TeleportTo(int slot);

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    using Handler = void (MultiplayerToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&);

    /// What the list was built from.
    struct Listed
    {
        uint32_t slots = 0;
        int state = -1;
        uint32_t leader = 0;
        std::vector<std::string> names;

        bool operator==(const Listed&) const = default;
    };

    Listed ReadSession() const;
    void RebuildUserList();
    void FillUserList(GUIActor& list, const Listed& session);
    AudioScene* GetVoices() const;
    void ShowVoice(GUIActor& item, int slot) const;
    void RefreshButtons(const Listed& session);
    void RefreshEmotions();
    void RefreshMute();
    void MarkOtherMenuDirty();

    void SetUserVolume(const ZR::BasicEvents::GUIAction& event);
    void Disconnect(const ZR::BasicEvents::GUIAction& event);
    void Teleport(const ZR::BasicEvents::GUIAction& event);
    void SetEmotion(const ZR::BasicEvents::GUIAction& event);
    void ToggleMute(const ZR::BasicEvents::GUIAction& event);
    void SetTeacher(const ZR::BasicEvents::GUIAction& event);
    void ResetTeacher(const ZR::BasicEvents::GUIAction& event);
    void EnableMirrorMode(const ZR::BasicEvents::GUIAction& event);

    std::unique_ptr<GUIActor> m_userItemTemplate;
    std::optional<Listed> m_listed;
};
