#pragma once

#include "application/sceneservices.h"
#include "foundation/voxels/raster.h"
#include "room/roomdimmer.h"
#include "room/screentext.h"
#include "zrframework/zrlog.h"

#include <glm/mat4x4.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Core;
class CSharpCallback;
class ITransformation;
class NarrationStatus;
class ProgressDisplay;
class RoomManager;
class RoomScreens;

namespace StateSync
{
struct WorldValues;
}

namespace ZR
{
class SceneNode;
class SceneRenderer;
} // namespace ZR

/// What the room draws with, what it follows, and what it asks of the application around it. `Core` lends it.
struct RoomServices
{
    /// The materials of its models and the camera that draws its chairs.
    SceneServices scene;
    /// In a session the room is the world state's.
    SessionServices session;
    /// While a narration is replayed, too.
    const NarrationStatus* narration = nullptr;
    /// Shows the progress bar that the host shows.
    ProgressDisplay* progress = nullptr;
    /// The application's room, which reports a film's progress also when another room shows its frames.
    RoomManager* main = nullptr;
    /// Whether a project is open, which the automatic light dims for.
    std::function<bool()> isProjectOpen;
    /// Whether a film is being captured, which shows the room that is on even before a green screen.
    std::function<bool()> isFilming;
};

/// The room around the data: its walls, light, furniture and screens. In a session it follows the shared state instead
/// of the settings. Frame thread only; before `Init` it has nothing to show and ignores what would show.
class RoomManager : public ScreenText
{
public:
    RoomManager();
    ~RoomManager();

    void Update(float seconds);

    /// The room's model, or null while it is not to be drawn.
    ZR::SceneNode* GetNode();
    bool GetRoomVisibilityState() const { return m_isRoomVisible; }
    void SetRoomVisibleState(bool visible);
    /// Whether floor and screens stay when the room is hidden.
    void KeepFloorAndTV(bool keep);
    bool GetKeepTVandFloor() const { return m_keepTVandFloor; }
    /// Puts a plain wall in the place of the windows, for when there is no sky.
    void HideWindows(bool hide);
    /// From 0 to 1.
    void SetBrightness(float brightness);

    /// The corners of the floor that the user may teleport to.
    glm::vec3 GetMinWalkingArea() const { return m_minWalkingArea; }
    glm::vec3 GetMaxWalkingArea() const { return m_maxWalkingArea; }

    /// The mode is a `Room::TableMode`. The next `Update` moves the furniture.
    void SetTableSeating(uint8_t mode) { m_tableMode = mode; }
    uint8_t GetTableMode() const { return m_tableMode; }
    void SetChairCount(int count) { m_chairCount = count; }
    int GetChairCount() const { return m_chairCount; }
    std::vector<glm::mat4> GetChairTransforms() const { return m_chairTransforms; }
    ZR::SceneNode* GetTable() { return m_table.get(); }
    ZR::SceneNode* GetRoundTable() { return m_roundTable.get(); }
    ZR::SceneNode* GetChair() { return m_chair.get(); }
    /// Draws the chairs.
    void RenderNodes(ZR::SceneRenderer* renderer);

    /// Adds a chair to those outlined; `on` false forgets them all.
    void SetHighlightedChair(bool on, const glm::mat4& transform);
    void SetSelectedChairTransform(glm::mat4 transform);
    /// Puts the data in front of the selected chair, if there is one.
    void MoveTransformToFrontOfChair(ITransformation* transformation);

    /// Adds a line, with markup, to what the screens show. Lines last for one `Update`.
    ZR_PRINTF_FORMAT(2) void PushTextline(const char* format, ...) override;
    void UpdateDisplayContent();
    /// Shows a picture, bottom row first, until `SetDisplayState(0)`. With `keep` it is remembered as the slide.
    void DisplayRaster(Raster raster, bool keep = false);
    void DisplaySlideRaster();
    /// Shows a frame of a video being rendered, and reports the progress to the host.
    void DisplayOffscreenCapture(Raster raster, float progress = -1.0f);
    /// 0 gives the screens back to the text; anything else holds what they show.
    void SetDisplayState(int state) { m_showsText = state == 0; }
    void ClearFrameBuffer();

    /// The progress bar is the host's, as are the callbacks. Without its callback an operation does nothing.
    void SetProgressBarCallback(CSharpCallback* callback) { m_openProgressBarCallback = callback; }
    void SetUpdateProgressBarCallback(CSharpCallback* callback) { m_updateProgressBarCallback = callback; }
    void SetCloseProgressBarCallback(CSharpCallback* callback) { m_closeProgressBarCallback = callback; }
    /// The host's callbacks are called at once, from any thread; the HUD follows on the frame thread.
    void OpenProgressBar(std::string title);
    void UpdateProgressBar(float fraction);
    void CloseProgressBar();
    bool HasProgressBar() const { return m_hasProgressBar; }

#ifndef SWIG
    void Init(RoomServices services);
    /// The sky to draw: an id of `ZR::SceneRenderer`.
    int GetSkyboxID() const;
#else
    void Init(Core* core);
#endif

private:
    void ChangeProgressOnFrameThread(std::function<void(ProgressDisplay&)> change);
    /// Null outside a session.
    const StateSync::WorldValues* GetSharedValues() const;
    void FollowSession(const StateSync::WorldValues& shared);
    void UpdateWalls();
    void UpdateBrightness(float seconds);
    void UpdateSeating();
    void DrawHighlightedChairs();

    /// Empty until `Init`.
    RoomServices m_services;
    std::unique_ptr<ZR::SceneNode> m_room;
    std::unique_ptr<ZR::SceneNode> m_table;
    std::unique_ptr<ZR::SceneNode> m_roundTable;
    std::unique_ptr<ZR::SceneNode> m_chair;
    glm::vec3 m_minWalkingArea{0};
    glm::vec3 m_maxWalkingArea{0};
    bool m_isRoomVisible = true;
    bool m_keepTVandFloor = false;
    bool m_windowsHidden = false;

    RoomDimmer m_dimmer;
    float m_brightness = 1;
    bool m_isBrightnessManual = false;

    uint8_t m_tableMode = 0;
    int m_chairCount = 0;
    std::vector<glm::mat4> m_chairTransforms;
    std::vector<glm::mat4> m_highlightedChairTransforms;
    glm::mat4 m_selectedChairTransform{1};
    bool m_hasSelectedChair = false;

    std::unique_ptr<RoomScreens> m_screens;
    std::string m_textLines;
    Raster m_slideRaster;
    bool m_showsText = true;

    CSharpCallback* m_openProgressBarCallback = nullptr;
    CSharpCallback* m_updateProgressBarCallback = nullptr;
    CSharpCallback* m_closeProgressBarCallback = nullptr;
    bool m_hasProgressBar = false;
};
