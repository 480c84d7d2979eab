#pragma once

#include "support/application/headsettest.h"
#include "toolchain/toolchain.h"
#include "virtualdisplay/displayviews.h"

#include <string>
#include <vector>

class GUIActor;

/// A scripted user with tools. Beside the shipped ones there is "Probe", whose menu and radial menu only keep a log.
class ToolTest : public HeadsetTest
{
protected:
    ToolTest();

    static inline std::vector<std::string> s_log;
    glm::vec3 m_radialCentre{0};
    friend class ProbeMenuHandler;

    Toolchain& Tools() { return *App().GetToolchain(); }
    /// A name may be a path of names, as "item_root_2/delete_item" for the widget within that item.
    GUIActor* FindWidget(int view, const std::string& name);
    /// The display must have been drawn where it is.
    void PointAtWidget(Side hand, int view, const std::string& name);
    void ClickWidget(Side hand, int view, const std::string& name);
    /// Opens the right hand's tool menu, draws it where it shows, and brings the tip before it.
    void OpenToolMenu();
    /// Clicks a widget of the right hand's tool menu and lets the menu answer; `look` draws the menu again.
    void ClickToolMenu(const std::string& name, bool look = true);

    /// Holds the right hand's tip a little below a point of the world, level, and points the controller at it.
    void AimAtPoint(glm::vec3 point);
    /// Aims at the point and taps the trigger.
    void PickAtPoint(glm::vec3 point);
    /// Opens the right hand's radial menu and holds the tip over the item that lies `towards` it, in frames of no
    /// time; `LeaveRadial` brings the tip back to the centre and lets the pad go, choosing nothing.
    void HoverRadial(glm::vec3 towards);
    void LeaveRadial();
    /// Presses the right hand's pad, moves the tip `towards` an item of its radial menu and lets go there, then brings
    /// the tip back.
    void ChooseRadial(glm::vec3 towards);
    glm::vec3 GetHead();

    /// Checks that every text of the view fits its widget, and saves the view as "view-<picture>" for a person.
    void ExpectViewFits(int view, const std::string& picture);
    /// Opens the menus and the right hand's radial menu of the tool in hand, and checks both views as
    /// "<picture>-menu" and "<picture>-radial".
    void ExpectMenuAndRadialFit(const std::string& picture);
};

testing::AssertionResult IsAt(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f);
