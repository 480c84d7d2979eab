#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "zrframework/zrscene/zrrenderproxy.h"

#include <memory>
#include <string>

class KeyFrameManager;
class KeyFrameToolLogic;
class ScrollWindow;
class Timeline;

/// The key frame tool's timeline: a block per key frame of the movie, as wide as its hold, a span before each one
/// that spins the data, the cursor, a zoomable view that follows the cursor, and the controls for the key frame under
/// the cursor (hold, delete, the spin's axis), for the whole movie (play, jump, move mode, delete all with a held
/// button) and for filming it. Both hands' menus show the same movie; each clears only its own dirty flag of the
/// manager once it has rebuilt.
class KeyFrameToolMenuHandler : public ToolMenuHandler
{
public:
    /// Seconds that "delete_all_keyframes" must be held.
    static constexpr float k_deleteAllSeconds = 2.0f;

    explicit KeyFrameToolMenuHandler(Tool* tool);
    ~KeyFrameToolMenuHandler() override;

    void Update(float seconds) override;

    /// Brings the cursor and the key frame's controls up to date, and rebuilds the blocks when they are due.
    void RefreshTimeline();
    /// Keeps the cursor in view and, when due or forced, builds the blocks and spans again.
    void RebuildTimeline(int totalTime, bool force);
    /// Stored for the hand, and applied.
    void SetTimelineZoom(float zoom, bool rightHand);

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

private:
    using Handler = void (KeyFrameToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&);

    KeyFrameManager& KeyFrames() const;
    KeyFrameToolLogic* GetLogic() const;
    bool IsOwnFlagDirty() const;
    void ClearOwnFlag();
    void MarkBothDirty();
    bool HasKeyFrames() const;

    Timeline* GetTimeline() const;
    void FollowCursor(Timeline& timeline, ScrollWindow& window);
    void BuildBlocks(Timeline& timeline, int totalTime);
    void AddBlock(Timeline& timeline, int time, int hold, int number, int totalTime);
    void AddSpan(Timeline& timeline, int from, int to, int totalTime);
    void ShowControls();
    void ShowSpinAxis();

    void Zoom(const ZR::BasicEvents::GUIAction& event);
    void SetHold(const ZR::BasicEvents::GUIAction& event);
    void PausePlay(const ZR::BasicEvents::GUIAction& event);
    void JumpNext(const ZR::BasicEvents::GUIAction& event);
    void JumpPrevious(const ZR::BasicEvents::GUIAction& event);
    void SetMoveMode(const ZR::BasicEvents::GUIAction& event);
    void DeleteKeyFrame(const ZR::BasicEvents::GUIAction& event);
    void ReleaseDeleteAll(const ZR::BasicEvents::GUIAction& event);
    void SetSpin(const ZR::BasicEvents::GUIAction& event);
    void Capture(const ZR::BasicEvents::GUIAction& event);
    void StartCapture();
    void StopCapture();

    bool m_built = false;
    ZR::RenderProxy m_eventLook;
    std::unique_ptr<GUIActor> m_rotationTemplate;
    HoldButtons m_holds;
};
