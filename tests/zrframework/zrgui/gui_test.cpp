/*
 * Builds widget trees from XML, feeds them pointer and wheel events, and checks the actions,
 * positions, log texts and pictures that come out. Input is posted to m_events, to which the shown
 * tree is subscribed; the actions come back through the same manager and gather in m_actions until
 * a test takes them. Layout runs in Advance, so a test that changes the tree has to advance it
 * before it relies on new positions. Showing another tree destroys the former one, and references
 * that Find returned into it end there.
 */
#include "platform/fs.h"
#include "support/graphics/gltest.h"
#include "zrframework/profilerlog.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguibuttons.h"
#include "zrframework/zrgui/zrguihistogram.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrgui/zrguitimeline.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrtextengine/fontdescription.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace ZR::BasicEvents;
using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// The fixture is itself the receiver of the widgets' actions. It owns the tree and the event
// manager, while the loader and the text engine are singletons that outlive a test.
class GUI : public GLTest, public ZR::EventReceiver<GUIAction>
{
protected:
    GUI()
    {
        LoadFontDescription();
        m_loader.SetFolder("Menus/");
        m_events.Subscribe<GUIAction>(this);
    }

    // The tree goes first, while the event manager and the text engine are still there. The
    // inherited m_eventManager outlives the member m_events, so it is cleared before the base
    // destructors run.
    ~GUI() override
    {
        m_root.reset();
        m_eventManager = nullptr;
        TextEngine::GetInstance().Free();
    }

    // The action "close" destroys the tree from within the event that a widget is still posting,
    // which is how AHandlerMayDestroyTheTree gets its case. The action is copied before that.
    void EventReceiver_OnEvent(const GUIAction& action) override
    {
        m_actions.push_back(action);
        if (action.action == "close")
            m_root.reset();
    }

    // Takes a tree that must not be null, subscribes it and lays it out once, so that its widgets
    // have their places before the first pointer event.
    void Show(std::unique_ptr<GUIActor> root)
    {
        m_root = std::move(root);
        m_root->Subscribe(&m_events);
        Advance();
    }

    void ShowElements(const std::string& elements)
    {
        Show(m_loader.ParseLayout("<a><body>" + elements + "</body></a>", "test"));
    }

    /// The gallery, filled as a menu would fill it.
    void ShowGallery()
    {
        Show(m_loader.LoadDOC("WidgetGallery.xml"));
        // The row serves as a template: it leaves the tree and stops listening before it is
        // cloned, and is destroyed at the end of this function. The clones subscribe one by one,
        // once they are set up.
        const std::unique_ptr<GUIActor> row = m_root->DetachActor("Row");
        row->Unsubscribe();
        for (int index = 0; index < 18; ++index)
        {
            GUIActor* copy = Find("List").AddChild(row->CloneTree());
            copy->SetName("Row" + std::to_string(index));
            copy->SetArgument(std::to_string(index));
            // Row 5 begins 200 points down; the spacing of 40 is also the snap interval of the
            // scrolling test.
            copy->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, 40.0f * index);
            copy->FindActor<Label>("ButtonLabel")->SetText("Cortex slice " + std::to_string(index + 1));
            copy->Subscribe(&m_events);
        }
        Find<RadioButton>("Radio").FillCheckBoxList({3, 2}, 1, {"Add", "Erase", "Dilate", "Erode", "Fill"},
                                                    m_loader.GetColorVariable("AccentSolid"));
        Find("Disabled").SetEnabled(false);
        Find("DisabledCheck").SetEnabled(false);
        Find<Slider>("Slider").SetValue(62);
        Find<DoubleSlider>("Range").SetLower(0.2f);
        Find<DoubleSlider>("Range").SetUpper(0.75f);
        Advance();
    }

    // Throws the name when there is no such actor or it is not a T, so a misspelt widget ends the
    // test with its name instead of a null dereference.
    template <typename T = GUIActor>
    T& Find(const std::string& name)
    {
        T* actor = m_root->FindActor<T>(name);
        return actor ? *actor : throw std::out_of_range(name);
    }

    // Time passes in the tree only here, a sixtieth of a second per layout: 600 frames are ten
    // seconds.
    void Advance(int frames = 1)
    {
        while (frames-- > 0)
            m_root->Layout(m_viewport, 1.0f / 60);
    }

    void Move(glm::vec2 to, int pointer = 0) { m_events.Post(GUIPointerMove{to.x, to.y, pointer}); }
    void Press(bool down, int pointer = 0) { m_events.Post(GUIPointerButton{down, false, pointer}); }

    // A press carries no position, so the pointer has to be moved to the start first. The way is
    // covered in two halves with a layout before each, and the release follows the last move
    // without another layout.
    void Drag(glm::vec2 from, glm::vec2 to)
    {
        Move(from);
        Press(true);
        for (const float share : {0.5f, 1.0f})
        {
            Advance();
            Move(glm::mix(from, to, share));
        }
        Press(false);
    }

    // The actor is read before the press and not touched afterwards, as the click may destroy it.
    void Click(const GUIActor& actor)
    {
        Move(actor.GetCentre());
        Press(true);
        Press(false);
    }

    // Joins action, argument and a "+" for checked, so entry 3 of the radio group gives "radio3+"
    // when it is checked. The list is emptied, and the next call returns what came since.
    std::vector<std::string> TakeActions()
    {
        std::vector<std::string> texts;
        for (const GUIAction& action : std::exchange(m_actions, {}))
            texts.push_back(action.action + action.argument + (action.checked ? "+" : ""));
        return texts;
    }

    // Lays out first, so that changes made since the last frame show, and flushes the text engine
    // before the pixels are read.
    Picture Render()
    {
        Advance();
        BeginPicture({1200, 800}, {0.004f, 0.005f, 0.007f, 1}, true);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        TextEngine::GetInstance().SetDPI(96, 96);
        TextEngine::GetInstance().SetScreenSize({1200, 800});
        m_root->Draw(m_viewport.GetProjection());
        TextEngine::GetInstance().Flush();
        return ReadPicture();
    }

    GUILoader& m_loader = GUILoader::GetInstance();
    // 1200 by 800 pixels make 3 by 2 units, 400 pixels to the unit, with the origin in the middle
    // and y pointing up.
    const GUIViewport m_viewport = GUIViewport::ForTarget({1200, 800}, {96, 96});
    ZR::EventManager m_events;
    std::unique_ptr<GUIActor> m_root;
    std::vector<GUIAction> m_actions;
};

// In the third case, right.abs 0.5 puts the right edge at 1.5 - 0.5 = 1 and the width of 1 puts
// the left one at 0, while bottom.rel 10 puts the bottom at -1 plus a tenth of the height of 2,
// which is -0.8. An actor with a width but no horizontal place starts at the view's left edge,
// -1.5.
TEST_F(GUI, AnchorsPlaceAnActor)
{
    // The view is 3 by 2 units, and 72 points are 0.24 of them.
    const std::pair<const char*, glm::vec4> cases[] = {
        {"", {0, 0, 0, 0}},
        {"width.pt='72' height.rel='25'", {-1.5f, 1, -1.26f, 0.5f}},
        {"right.abs='0.5' width.abs='1' bottom.rel='10' height.abs='1'", {0, 0.2f, 1, -0.8f}},
        {"width.abs='1' cleft.rel='50' height.abs='1' cbottom.abs='0.5'", {-0.5f, 0, 0.5f, -1}},
        {"top.abs='0' width.abs='1' constAspect.='2'", {-1.5f, 1, -0.5f, 0.5f}},
        {"top.abs='0' bottom.abs='1' right.abs='0' constAspect.='2'", {-0.5f, 1, 1.5f, 0}},
        {"left.abs='1' left.rel='0' right.='0' width.abs='1' top.abs='0' bottom.abs='0' size='3'",
         {-1.5f, 1, 1.5f, -1}}};
    for (const auto& [anchors, expected] : cases)
    {
        ShowElements(std::string("<element name='a'><position ") + anchors + "/></element>");
        const GUIRect rect = Find("a").GetRect();
        EXPECT_LT(glm::distance(glm::vec4(rect.left, rect.top, rect.right, rect.bottom), expected), 1e-5f) << anchors;
    }
}

TEST_F(GUI, TheLoaderReadsTheLookAndTheAlignmentAsWritten)
{
    ShowElements("<element name='red' class='Static'><proxy shader='Sprite' color='255,0,0,255'/></element>"
                 "<element name='wrapped' class='Static'><proxy shader='Sprite' color='256,0,0,255'/></element>"
                 "<element name='short' class='Static'><proxy shader='Sprite' color='255,0,0'/></element>"
                 "<element name='tiled' class='Static'><proxy shader='Sprite' uv0='0,0' uvt='2,2'/></element>"
                 "<element name='untiled' class='Static'><proxy shader='Sprite' uvt='2'/></element>"
                 "<element name='second' class='Static'><proxy shader='SpriteTextured' texture1='blank.pvr'/></element>"
                 "<element name='lower' class='button'><proxy shader='Sprite'/></element>"
                 "<element name='plain' class='Label'/>"
                 "<element name='centred' class='Label' align0='HCENTER' align1='VCENTER'/>");

    // A component of 256 comes out as 0, and a colour with three components instead of four leaves
    // the actor white.
    const std::pair<const char*, glm::vec4> colors[] = {
        {"red", {1, 0, 0, 1}}, {"wrapped", {0, 0, 0, 1}}, {"short", {1, 1, 1, 1}}};
    for (const auto& [name, color] : colors)
        EXPECT_EQ(Find(name).GetRenderProxy().GetColor(), color) << name;
    EXPECT_EQ(Find("tiled").GetRenderProxy().m_uvt, glm::vec2(2));
    EXPECT_EQ(Find("untiled").GetRenderProxy().m_uvt, glm::vec2(1));

    // The element names texture1 alone, and its texture still lands in the first place of a list
    // of one.
    const auto& textures = Find("second").GetRenderProxy().GetMaterial()->m_textures;
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0], ZR::TextureManager::GetInstance()->GetTexture("blank.pvr"));
    // The element is there as a plain actor, but it is no Button and its proxy gets no material.
    EXPECT_FALSE(Find("lower").GetRenderProxy().GetMaterial()) << "class names are case-sensitive";
    EXPECT_FALSE(m_root->FindActor<Button>("lower"));

    EXPECT_EQ(Find<Label>("plain").alignment, TEXT_ALIGN_RIGHT | TEXT_ALIGN_BOTTOM);
    EXPECT_EQ(Find<Label>("centred").alignment, TEXT_ALIGN_HCENTER | TEXT_ALIGN_VCENTER);
}

TEST_F(GUI, AFaultyLayoutIsLoggedWithItsFileAndItsFault)
{
    const fs::path resources = fs::current_path() / "faulty";
    fs::create_directories(resources / "Menus");
    const std::pair<const char*, const char*> files[] = {
        {"Torn.xml", "<a>\n<body>\n</a>"},
        {"Bodiless.xml", "<a/>"},
        {"Mauve.xml", "<a><body><element name='m' class='Static'><proxy color='$Mauve'/></element></body></a>"}};
    for (const auto& [name, text] : files)
        std::ofstream(resources / "Menus" / name) << text;
    ZR::FileSystem::AddResourcesSearchPath(resources);

    // Emptied so that the texts found below come from the loads of this test.
    ProfilerLogClear();
    for (const char* name : {"Absent.xml", "Torn.xml", "Bodiless.xml"})
        EXPECT_FALSE(m_loader.LoadDOC(name)) << name;
    Show(m_loader.LoadDOC("Mauve.xml"));
    EXPECT_TRUE(m_root->FindActor("m")) << "a wrong colour loses nothing else";
    // Torn.xml closes a on its third line while body is still open, hence the 3 in its message.
    for (const char* expected :
         {"Missing file: Absent.xml", "Torn.xml(3): Start-end tags mismatch", "Bodiless.xml has no body",
          "No root node in document!", "Mauve.xml:\nE: Unknown color variable Mauve found"})
        EXPECT_THAT(ProfilerLog::GetInstance().GetText(), HasSubstr(expected));
}

TEST_F(GUI, AClickNeedsPressAndReleaseOverAWidgetThatIsShownAndEnabled)
{
    ShowGallery();
    for (const char* name : {"Plain", "Disabled", "Check", "Check"})
        Click(Find(name));
    // Pressed over one widget and released over another, which clicks neither.
    Drag(Find("Plain").GetCentre(), Find("Check").GetCentre());
    Find("Gallery").SetVisible(false);
    Click(Find("Plain"));
    Move({0, 0}, 7);
    EXPECT_THAT(TakeActions(), ElementsAre("plain", "check+", "check"));
}

TEST_F(GUI, AHandlerMayDestroyTheTree)
{
    for (const std::string type : {"Button", "CheckBox", "Slider", "DraggableWindow"})
    {
        // The second button is one more listener that disappears with the tree while the event is
        // still being handed out.
        ShowElements("<element name='a' action='close' max='1' class='" + type +
                     "'><position width.abs='1' height.abs='1'/></element><element class='Button'/>");
        Click(Find("a"));
        EXPECT_FALSE(m_root) << type;
    }
}

TEST_F(GUI, ARadioGroupKeepsExactlyOneEntryChecked)
{
    ShowGallery();
    const auto box = [&](int index) -> GUIActor& { return *Find("Radio").GetChild(index)->FindActor("CheckBox"); };
    for (const int clicked : {3, 3, 0})
    {
        Click(box(clicked));
        for (int index = 0; index < 5; ++index)
            EXPECT_EQ(box(index).GetChecked(), index == clicked);
    }
    // The second click on entry 3 reports it as unchecked, without the "+", yet the loop above has
    // found it still checked: the group keeps its choice.
    EXPECT_THAT(TakeActions(), ElementsAre("radio3+", "radio3", "radio0+"));
}

TEST_F(GUI, SlidersFollowDragsAndTheWheel)
{
    ShowGallery();
    Slider& slider = Find<Slider>("Slider");
    // The drag ends far outside the view, and the value stops at its maximum of 100.
    Drag(slider.GetCentre(), {9, 9});
    EXPECT_TRUE(m_actions.front().isClick);
    EXPECT_FALSE(m_actions.back().isClick);
    EXPECT_EQ(m_actions.back().value0, 100);

    Click(slider);
    m_events.Post(OnScrollEvent{-1});
    // The click at the centre sets 50, and one notch down takes 1 from it.
    EXPECT_NEAR(slider.GetValue(), 49, 1e-3);

    DoubleSlider& range = Find<DoubleSlider>("Range");
    Drag(Find("UpperHandle").GetCentre(), range.GetCentre());
    Move(Find("LowerHandle").GetCentre());
    for (int notch = 0; notch < 50; ++notch)
        m_events.Post(OnScrollEvent{1});
    // The upper handle was dragged from 0.75 to the centre, 0.5. Fifty notches then push the lower
    // one up from 0.2 until it stops at the upper, so the two values meet.
    EXPECT_NEAR(m_actions.back().value0, 0.5f, 1e-4);
    EXPECT_NEAR(m_actions.back().value1, 0.5f, 1e-4);
    // The wheel turned over the other slider, so this one keeps its 49.
    EXPECT_NEAR(slider.GetValue(), 49, 1e-3);
}

TEST_F(GUI, ScrubbingSlowsAwayFromTheSliderAndNamesItsHandle)
{
    ShowElements("<element name='a' class='MultiScrubbingSlider' max='1'>"
                 "<position cleft.rel='50' ctop.rel='50' width.abs='1' height.abs='0.1'/></element>");
    for (const float value : {0.1f, 0.2f, 0.5f})
        Find<MultiSlider>("a").AddHandle(std::make_unique<GUIActor>(), value);

    Move({0, 0});
    Press(true);
    Move({0.2f, 0.3f});
    Press(false);
    EXPECT_EQ(m_actions.back().argument, "2");
    // The press at the centre, 0.5, takes the third handle, index 2. Moving 0.2 across would add
    // 0.2 on the slider itself; at 0.3 above its centre it adds 0.2 * 0.84375 = 0.16875.
    EXPECT_NEAR(m_actions.back().value0, 0.5f + 0.2f * 0.84375f, 1e-5);
}

TEST_F(GUI, OnlyOneOfTwoDraggablesIsTaken)
{
    // Both elements share this ending and so the same place, and the press at the origin lies over
    // both of them.
    const std::string rest = "' class='Draggable'><position width.abs='1' height.abs='1'/></element>";
    ShowElements("<element name='a" + rest + "<element name='b" + rest);
    Drag({0, 0}, {0.5f, 0.25f});
    EXPECT_EQ(Find<Draggable>("a").GetPosition(), glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(Find<Draggable>("b").GetPosition(), glm::vec2(0));
}

TEST_F(GUI, ADraggableLetsGoOfAPointerThatItStopsHearing)
{
    ShowElements("<element name='a' class='Draggable'><position width.abs='0.2' height.abs='0.2'/></element>");
    Draggable& handle = Find<Draggable>("a");

    // Held as its menu was covered, and taken again once the menu is back.
    Move({0, 0});
    Press(true);
    m_root->Unsubscribe();
    m_root->Subscribe(&m_events);
    Drag({0, 0}, {0.5f, 0.25f});
    EXPECT_EQ(handle.GetPosition(), glm::vec2(0.5f, 0.25f));

    // Let go of while disabled, and not following the pointer since.
    Press(true);
    handle.SetEnabled(false);
    Press(false);
    handle.SetEnabled(true);
    Move({-0.5f, -0.5f});
    EXPECT_EQ(handle.GetPosition(), glm::vec2(0.5f, 0.25f));
}

TEST_F(GUI, AWindowDragEndsWithItsReleaseWhereverThatHappens)
{
    ShowElements("<element name='w' action='drag' class='DraggableWindow'>"
                 "<position cleft.rel='50' ctop.rel='50' width.abs='1' height.abs='1'/></element>");
    GUIActor& window = Find("w");
    Move({0, 0});
    Press(true);
    Move({0.1f, 0});
    window.SetEnabled(false);
    // The window is disabled, but it still has to hear this release, or the drag would have no
    // end.
    Press(false);
    window.SetEnabled(true);
    Move({0.2f, 0});

    Press(true);
    m_root->Unsubscribe();
    m_root->Subscribe(&m_events);
    Move({0.3f, 0});

    std::vector<std::pair<float, bool>> drags;
    for (const GUIAction& action : m_actions)
        drags.emplace_back(action.value0, action.isClick);
    // The move to 0.1 and the release give one action each. The move to 0.2 comes after the drag's
    // end, and the second press loses its hold when the tree is unsubscribed, so neither 0.2 nor
    // 0.3 appears.
    EXPECT_THAT(drags, ElementsAre(std::pair(0.1f, true), std::pair(0.1f, false)));
}

TEST_F(GUI, AListScrollsWithoutClickingAndComesToRestOnARow)
{
    ShowGallery();
    ScrollWindow& list = Find<ScrollWindow>("List");
    list.SetSnapInterval(40);
    const glm::vec2 row = Find("Row5").GetCentre();

    // 0.01 units are 4 pixels, little enough to remain a click; the 80 pixels of the next drag
    // scroll the list and click nothing.
    Drag(row, row + glm::vec2(0, 0.01f));
    Drag(row, row + glm::vec2(0, 0.2f));
    EXPECT_THAT(TakeActions(), ElementsAre("row5"));
    Advance(600);
    const float points = list.GetScrollOffset() / list.GetUnitsPerPoint().y;
    // The drag covers 0.2 units, which are 60 points, between the rows at 40 and 80; either is a
    // valid rest, hence a lower bound.
    EXPECT_GE(points, 39);
    // std::remainder measures to the nearest multiple on either side, so 79.8 gives -0.2 where a
    // plain modulo would give 39.8.
    EXPECT_NEAR(std::remainder(points, 40.0f), 0, 0.5);

    Move(row);
    for (int notch = 0; notch < 40; ++notch, Advance())
        m_events.Post(OnScrollEvent{1});
    Advance(600);
    EXPECT_NEAR(list.GetScrollOffset(), 0, 1e-3);
}

TEST_F(GUI, ClippedChildrenNeitherDrawNorReact)
{
    ShowGallery();
    ScrollWindow& list = Find<ScrollWindow>("List");
    const Picture before = Render();
    // At 65 points, row 1 begins 25 points above the list's top, row 2 15 points below it, and row
    // 17 615 points below it. Row 2 is the one that a click can reach.
    list.SetScrollOffset(65 * list.GetUnitsPerPoint().y);
    Picture after = Render();
    // Shows that the scrolling changed the picture; without it the comparison below could pass on
    // two equal pictures.
    EXPECT_GT(after.CountDifferent(before), 1000);

    for (int index = 0; index < std::ssize(after.pixels); ++index)
    {
        // The centre of pixel 0, at the top left, is (-599.5, 399.5) / 400 in units. Pixels within
        // the list are then taken from the earlier picture, so a difference that remains was drawn
        // outside it.
        const glm::vec2 point = glm::vec2(index % 1200 - 599.5f, 399.5f - index / 1200) / 400.0f;
        if (GUIRect::Around(list.GetCentre(), list.GetHalfSize() + 0.001f).Contains(point))
            after.pixels[index] = before.pixels[index];
    }
    EXPECT_EQ(after.CountDifferent(before), 0);

    for (const char* name : {"Row1", "Row2", "Row17"})
        Click(Find(name));
    EXPECT_THAT(TakeActions(), ElementsAre("row2"));
}

TEST_F(GUI, EachStateHasALookOfItsOwn)
{
    ShowGallery();
    std::vector<glm::vec4> bins;
    for (int bin = 0; bin < 256; ++bin)
        bins.emplace_back(std::exp(-std::pow((bin - 70) / 30.0f, 2)), std::exp(-std::pow((bin - 140) / 50.0f, 2)), 0,
                          0);
    const Picture withoutBins = Render();
    Find<Histogram>("Histogram").SetBins(bins);
    Find<Histogram>("Histogram").SetColorMatrix({{0.9f, 0.3f, 0.8f, 1}, {0.2f, 0.8f, 0.4f, 1}, {}, {}});
    Find<Histogram>("Histogram").SetXThresholds({0.2f, 0.75f});
    EXPECT_GT(Render().CountDifferent(withoutBins), 10000);

    // A second pointer hovers while the first one holds its button down, so both states appear in
    // the same picture.
    Move(Find("Hovered").GetCentre(), 1);
    Move(Find("Pressed").GetCentre());
    Press(true);
    const Picture picture = Render();
    picture.Save("widgets");

    std::set<int> shades;
    for (const char* name : {"Plain", "Hovered", "Pressed", "Disabled"})
    {
        const glm::vec2 centre = Find(name).GetCentre();
        // The view's centre is at pixel 600, so starting from 500 samples 100 pixels to the left
        // of each widget's centre. Equal shades fall together in the set, and a size of 4 means
        // that the four states differ.
        shades.insert(picture.At(int(500 + 400 * centre.x), int(400 - 400 * centre.y)).b);
    }
    EXPECT_EQ(shades.size(), 4u);
}

TEST_F(GUI, ATimelineSpacesItsTicksByTheRoomItHas)
{
    ShowElements(
        "<element name='t' class='Timeline' seconds='65'><position width.pt='50'/><element name='x'/></element>");
    Timeline& timeline = Find<Timeline>("t");
    const auto names = [&] {
        std::vector<std::string> found;
        timeline.ForEachChild([&](GUIActor* child) { found.push_back(child->GetName()); });
        return found;
    };
    EXPECT_THAT(names(), ElementsAre("t_tickMark_17", "t_tickMark_49", "x"));
    timeline.SetDuration(3000);
    timeline.SetScale(5);
    // New ticks replace the old ones and go behind x, the child from the layout, which stays. The
    // scale of 5 also widens the timeline from 50 to 250 points.
    EXPECT_THAT(names(), ElementsAre("x", "t_tickMark_1", "t_tickMark_2"));
    EXPECT_EQ(timeline.FindParameter(GUIAnchorKind::Width)->value, 250);
}

TEST_F(GUI, ABehaviourActsWhileHoveredWithoutAddingUp)
{
    ShowElements("<element name='a' class='Button' actor='SlidingButton'>"
                 "<position cleft.rel='50' ctop.rel='50' width.abs='1' height.abs='1'/></element>");
    Move({0, 0});
    Advance(5);
    // The button starts centred at 0, and five hovered layouts must bring it to 0.15 in total.
    EXPECT_NEAR(Find("a").GetCentre().x, 0.15f, 1e-6);
}
} // namespace
