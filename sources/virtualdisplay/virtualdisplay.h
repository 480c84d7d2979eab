#pragma once

#include "virtualdisplay/displaygeometry.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrscreenbuffersizes.h"
#include "zrframework/zrvr/icontroller.h"

#include <array>
#include <cstdint>
#include <memory>

class Core;
class DisplayPainter;
class InteractivePoint;
using InteractivePointPtr = std::shared_ptr<InteractivePoint>;
struct SceneServices;

namespace ZR
{
class Camera;
class EventManager;
class IMaterialFactory;
class VRWorldTransform;
} // namespace ZR

using ViewSurface = GUIViewport;

/// The surface on which menus appear: views that widgets are rendered into, and that are then drawn on a cylinder
/// around the user, at the hands, or, without a headset, over the whole window. Turns the controllers' rays into
/// pointer events. A handle below the panels carries the display. Frame thread only.
///
/// Views are `DisplayView`s; hands are 0 (the first controller) and 1. Calls with any other index do nothing.
class VirtualDisplay
{
public:
    enum DisplayMode : int
    {
        Curved,
        ScreenSpace
    };

    /// In the dedicated arrangement the tool menu stands in front and the main view has swung away.
    enum TransitionState : int
    {
        Normal,
        Dedicated,
        ToDedicated,
        ToNormal
    };

    VirtualDisplay();
    ~VirtualDisplay();

    /// `panelSize` is the radius and half the height of the main panel, `panelAngle` half its arc. Panels are drawn as
    /// a grid of `columns` by `rows` vertices. The pointer events go to `events`, if any.
#ifndef SWIG
    void Init(const SceneServices& scene, ZR::EventManager* events, ZR::IMaterialFactory* materialFactory, int columns,
              int rows, glm::vec2 panelSize, float panelAngle, glm::ivec2 dpi);
#else
    void Init(Core* core, ZR::IMaterialFactory* materialFactory, int columns, int rows, glm::vec2 panelSize,
              float panelAngle, glm::ivec2 dpi);
#endif
    /// Advances the transition, the fade and the growth of the radial menus.
    void Update(float seconds);
    /// For one eye. Without `drawViews`, only what the hands carry.
    void Draw(ZR::Camera* camera, bool drawViews);

    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void SetScreenSize(const ZR::ScreenBufferSizes& sizes) { m_screenSizes = sizes; }
    /// In screen space the host's, or less if the window would then be smaller than the 900 x 600 points that menus
    /// need.
    glm::ivec2 GetDPI() const;

    void StartTransitionToDedicatedMode() { m_transitionState = ToDedicated; }
    void StartTransitionToNormalMode() { m_transitionState = ToNormal; }
    int GetTransitionState() const { return m_transitionState; }
    /// Makes the panels fade in from nothing.
    void TrigerFadeOut() { m_fade = 0; }

    // Rendering into a view: Bind, draw with the projection, DrawCursor, UnBind.
    void Bind(int view);
    void DrawCursor(int view);
    void UnBind();
    ZR::FrameBuffer* GetFrameBuffer(int view);
    /// What to lay the view's widgets out for. In screen space this fits the main view to the window.
    ViewSurface GetSurface(int view);
    glm::mat4 GetProjectionMatrix(int view) const;
    void SetViewVisible(int view, bool visible);
    /// Shown, and drawn in the present mode with the present controllers.
    bool IsViewVisible(int view) const;

    // Placement
    void SetHandleObject(InteractivePointPtr handle);
    /// Whether the handle can be grabbed.
    void SetEnabled(bool enabled);
    void SetHandleObjectTransform(const glm::mat4& transform);
    glm::mat4 GetHandleObjectTransfrom() const;
    /// Has the next draw put the display in front of the viewer. False if its location is locked.
    bool ResetPosition();
    void SetIsLocationLocked(bool locked) { m_isLocationLocked = locked; }
    bool GetIsLocationLocked() const { return m_isLocationLocked; }

    // What the hands carry. `first` names the first controller.
    void SetControllers(ZR::VR::IControllerPtr first, ZR::VR::IControllerPtr second);
    bool HasHandleMenu() const;
    void ChangeWristMenuWidthHeight(float widthFactor);
    void SetRadialTransform(glm::mat4& transform, bool first) { GetHand(first).radial.transform = transform; }
    glm::mat4 GetRadialTransform(bool first) const { return m_hands[first ? 0 : 1].radial.transform; }
    /// Bits 0 to 3 show the markers above, below, left and right.
    void SetActiveRadialSections(bool first, int mask) { GetHand(first).radial.activeSections = mask; }
    void SetSelectedRadial(int section, bool first) { GetHand(first).radial.selectedSection = section; }
    /// Makes the radial menu grow from nothing.
    void StartScaleTimer(bool first) { GetHand(first).radial.growth = 0; }

    // Pointing. An intersection, with the panels as they were last drawn, also places that hand's cursor.
    /// Without `allViews`, only the wrist menu.
    MenuViewIntersection GetIntersection(ZR::VR::IControllerPtr controller, bool allViews = false);
    MenuViewIntersection GetIntersection(glm::vec3 origin, glm::vec3 direction, int hand);
    void CursorDown(MenuViewIntersection hit);
    /// A press is released, and the widgets stop being hovered, as soon as the ray leaves their view.
    void CursorMove(MenuViewIntersection hit);
    void CursorUp(MenuViewIntersection hit);
    void HideCursor(int hand);
    void ReleaseCursor(int hand);
    /// The view that the hand last pointed at, or -1.
    int GetPrevIntersection(int hand) const;
    /// The groups of the view's pointer events.
    static uint8_t GetMask(int view);

private:
    struct Cursor
    {
        glm::vec2 position{0};
        bool visible = false;
        bool pressed = false;
    };

    struct Hand
    {
        ZR::VR::IControllerPtr controller;
        RadialMenuPose radial;
        std::array<Cursor, DisplayView::Count> cursors;
        int previousView = -1;
    };

    static bool IsView(int view) { return view >= 0 && view < DisplayView::Count; }
    static bool IsHand(int hand) { return hand == 0 || hand == 1; }
    Hand& GetHand(bool first) { return m_hands[first ? 0 : 1]; }

    void AdvanceTransition(float seconds);
    void ResizeViews();
    void ResizeView(int view, glm::ivec2 size);
    /// In the room.
    CurvedPanel GetPanel(int view) const;

    void FollowHandle(const ZR::Camera& camera);
    void DrawRoomPanels();
    void DrawHandPanels();

    int GetControllerIndex(const ZR::VR::IControllerPtr& controller) const;
    bool TakesRays(int view) const;
    MenuViewIntersection PointAt(int view, const glm::vec3& origin, const glm::vec3& direction, int hand);
    void PostButton(int view, int hand, bool pressed);
    void ReleaseButtons(int hand);
    void PostLeave(int view, int hand);

    /// Both null until `Init`.
    const ZR::VRWorldTransform* m_world = nullptr;
    ZR::EventManager* m_events = nullptr;
    std::unique_ptr<DisplayPainter> m_painter;
    std::array<ZR::FrameBuffer, DisplayView::Count> m_views;
    std::array<bool, DisplayView::Count> m_viewShown{true, true, true};
    std::array<Hand, 2> m_hands;
    int m_savedFrameBuffer = 0;

    DisplayGeometry m_geometry;
    InteractivePointPtr m_handle;
    glm::mat4 m_displayTransform{1};
    glm::mat4 m_wristTransform{1};
    bool m_placementPending = true;
    bool m_isLocationLocked = false;

    DisplayMode m_mode = ScreenSpace;
    TransitionState m_transitionState = Normal;
    float m_fade = 1;
    glm::ivec2 m_hostDpi{72};
    ZR::ScreenBufferSizes m_screenSizes;
};
