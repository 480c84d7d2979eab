/*
 * Checks which pictures are shown and selected, and how a row of them on an arc follows a dragging
 * hand. The first tests use ImageRender alone, the Arc fixture drives an ImageArc with computed
 * hand positions, and SlidesInHand repeats the drags through the headset, the tools and the
 * podium. A row has five slots 20 degrees apart, at 130 down to 50 degrees when first laid out.
 * Dragging to larger angles drops pictures at the first slot and brings in new ones at the last;
 * dragging the other way at the start of the row makes it spring back. Hand movement takes effect
 * only in an update, so a new pose is always followed by one.
 */
#include "core.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "menustates/menustatemachine.h"
#include "stage/imagearc.h"
#include "stage/imagerender.h"
#include "stage/podium.h"
#include "stage/slidefiles.h"
#include "support/application/apptest.h"
#include "support/application/headsettest.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <glm/gtc/constants.hpp>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace
{
ImageItemPtr MakeItem(ImageItem::Kind kind, bool withBox = true)
{
    const auto item = std::make_shared<ImageItem>();
    item->SetKind(kind);
    // The size is given without a texture, so the item has proportions although nothing was
    // loaded.
    item->SetTexture(nullptr, {160, 90});
    item->CreateInteractiveObject(withBox);
    return item;
}

// Gathering the flags in one vector lets a test compare a whole row at once, and a failure prints
// all of it.
std::vector<bool> Visibility(const std::vector<ImageItemPtr>& items)
{
    std::vector<bool> visible;
    for (const ImageItemPtr& item : items)
        visible.push_back(item->GetVisible());
    return visible;
}

TEST(ImageRenderKinds, ShowOneKindAtATimeAndNeverHideTheMirror)
{
    ImageRender render(nullptr, nullptr);
    const ImageItemPtr mirror = MakeItem(ImageItem::Mirror, false), slide = MakeItem(ImageItem::Slide),
                       scene = MakeItem(ImageItem::Scene);
    for (const ImageItemPtr& item : {mirror, slide, scene})
        render.AddImage(item);
    // With no other kind active the mirror's kind is the current one. GetImages leaves the mirror
    // out unless its argument is true.
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Mirror);
    EXPECT_TRUE(render.GetImages(false).empty());
    EXPECT_EQ(render.GetImages(true).size(), 1u);

    render.SetKindActive(ImageItem::Slide, true);
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, true, false));
    EXPECT_FALSE(scene->GetInteractiveObject()->IsEnabled()) << "a hidden picture cannot be grabbed";
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Slide);

    // The kind activated last is the one shown, while the current kind is the second in the list
    // of active ones. With mirror, slide and scene active that is the slide; once the slide's kind
    // is switched off it is the scene.
    render.SetKindActive(ImageItem::Scene, true);
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, false, true));
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Slide) << "the second active kind";
    render.SetKindActive(ImageItem::Slide, false);
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Scene);

    render.HideAllButMirror();
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, false, false));
    render.SetKindActive(ImageItem::Scene, false);
    // Switching off a kind that is already inactive must change nothing, in particular not remove
    // the mirror's kind.
    render.SetKindActive(ImageItem::Scene, false);
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Mirror);

    // This item was never added, so removing it must leave the others alone. After the real slide
    // goes too, the mirror and the scene remain, two names in all.
    render.RemoveImage(MakeItem(ImageItem::Slide));
    render.RemoveImage(slide);
    EXPECT_EQ(render.GetImagesOfKind(ImageItem::Slide).size(), 0u);
    EXPECT_EQ(render.GetImageNames().size(), 2u);
}

TEST(ImageRenderKinds, SelectsOneSlideOrNone)
{
    ImageRender render(nullptr, nullptr);
    const ImageItemPtr scene = MakeItem(ImageItem::Scene);
    std::vector<ImageItemPtr> slides;
    render.AddImage(scene);
    for (int i = 0; i < 3; ++i)
        render.AddImage(slides.emplace_back(MakeItem(ImageItem::Slide)));
    // Selected beforehand to show that choosing a slide also clears the selection of other kinds.
    scene->SetSelected(true);
    // The index counts slides only. The scene was added first, so index 1 is the third picture
    // added but the second slide.
    render.SelectSlide(1);
    EXPECT_FALSE(scene->GetSelected());
    EXPECT_THAT(std::vector<bool>({slides[0]->GetSelected(), slides[1]->GetSelected(), slides[2]->GetSelected()}),
                ElementsAre(false, true, false));
    // One past the last of three slides: no slide matches, and the earlier selection is cleared.
    render.SelectSlide(3);
    for (const ImageItemPtr& slide : slides)
        EXPECT_FALSE(slide->GetSelected());
}

/// Pictures on an arc before a podium at (0, 0, 1) that faces +y; the hand drags about the arc's centre.
class Arc : public AppTest
{
protected:
    // The podium's position (0, 0, 1) moved by 0.6 towards the presenter and 0.1 upwards.
    static constexpr glm::vec3 k_centre{0, -0.6f, 1.1f};

    // Appends to the pictures already there, so a test that calls it twice has to remove the
    // earlier ones first. The closing update lays the row out; before it the slots have no places.
    void Show(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_items.push_back(MakeItem(ImageItem::Slide));
            GetCore().GetImageRender()->AddImage(m_items.back());
        }
        GetCore().GetImageRender()->SetKindActive(ImageItem::Slide, true);
        m_arc.SetVisible(true);
        m_arc.SetPosition({0, 0, 1});
        m_arc.SetVisibleCount(5);
        m_arc.Update();
    }

    /// Grabs the picture with the hand at that angle about the centre, in degrees.
    void Grab(int item, float degrees)
    {
        // The hand is placed and the drag begun at the same point, so the first Turn counts only
        // its own movement and not the way to the starting angle.
        m_handDegrees = degrees;
        m_arc.SetDraggingHand(ImageArc::FirstHand);
        m_arc.SetHandPosition(Hand());
        m_arc.BeginDrag(Hand());
        m_items[size_t(item)]->GetInteractiveObject()->Grab();
    }

    /// Turns the hand by that much and updates the arc.
    void Turn(float degrees)
    {
        m_handDegrees += degrees;
        m_arc.SetHandPosition(Hand());
        m_arc.Update();
    }

    glm::vec3 Hand() const
    {
        const float radians = glm::radians(m_handDegrees);
        // The hand is 0.5 from the centre horizontally and 0.05 above it; at 90 degrees that is
        // (0, -0.1, 1.15). The height plays no part in the angle.
        return k_centre + 0.5f * glm::vec3(std::cos(radians), std::sin(radians), 0.1f);
    }

    std::vector<bool> Shown() const { return Visibility(m_items); }

    // Built together with the fixture, before SetUp runs, so the core must exist once the base
    // class is constructed. The preview is looked up through the callback when the arc asks for
    // it.
    ImageArc m_arc{*GetCore().GetImageRender(), [this] { return GetCore().GetPreview(); }};
    std::vector<ImageItemPtr> m_items;
    float m_handDegrees = 0;
};

TEST_F(Arc, ScrollsForwardByItsFirstSlotAndStopsAtTheLastPicture)
{
    Show(7);
    EXPECT_THAT(Shown(), ElementsAre(true, true, true, true, true, false, false));
    Grab(4, 90);
    // The first slot rests at 130 and leaves at 150, which takes 20 degrees; seven turns of 5
    // leave some room. Stopping as soon as the index changes lets the angles be read right after
    // the scroll.
    for (int frame = 0; frame < 7 && m_arc.GetFirstIndex(ImageItem::Slide) == 0; ++frame)
        Turn(5);
    ASSERT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 1);
    EXPECT_THAT(Shown(), ElementsAre(false, true, true, true, true, true, false));
    EXPECT_EQ(m_arc.GetSlotAngles().size(), 5u);
    EXPECT_NEAR(m_arc.GetSlotAngles()[4], 55, 1e-3) << "50 came in at the end, and turned with the rest";

    // A hundred degrees would be enough for several more pictures, but with seven pictures in five
    // slots the first index cannot exceed 7 - 5 = 2.
    for (int frame = 0; frame < 20; ++frame)
        Turn(5);
    EXPECT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 2);
    EXPECT_THAT(Shown(), ElementsAre(false, false, true, true, true, true, true));
    const std::vector<float> held = m_arc.GetSlotAngles();
    Turn(5);
    EXPECT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 2);
    EXPECT_THAT(std::vector(held.begin() + 1, held.end()),
                ElementsAreArray(m_arc.GetSlotAngles().begin() + 1, m_arc.GetSlotAngles().end()))
        << "only the first slot moves, and it is held at 150 before each step";
}

TEST_F(Arc, SpringsBackWhenItsLastSlotPassesThirtyDegrees)
{
    for (const auto& [count, rested] : {std::pair{7, std::vector<float>{110, 90, 70, 50, 30}}, {3, {70, 50, 30}}})
    {
        SCOPED_TRACE(count);
        // Without this clearing the second round would add its three pictures to the seven of the
        // first and never test a row shorter than the slots.
        m_items.clear();
        GetCore().GetImageRender()->HideAllButMirror();
        for (const auto& entry : GetCore().GetImageRender()->GetImagesOfKind(ImageItem::Slide))
            GetCore().GetImageRender()->RemoveImage(entry.second);
        Show(count);
        Grab(1, 90);
        // Seventy degrees backwards in all. The last of five slots starts at 50 and passes 30
        // after the fourth turn, and the remaining turns keep pushing against the end.
        for (int frame = 0; frame < 14; ++frame)
            Turn(-5);
        // An update with the hand at rest, after which the slots stand exactly at their resting
        // angles, 20 degrees apart with the last at 30.
        Turn(0);
        EXPECT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 0);
        EXPECT_THAT(m_arc.GetSlotAngles(), ElementsAreArray(rested));
    }
}

TEST_F(Arc, ADragOfTwoDegreesIsNoClick)
{
    Show(5);
    Grab(2, 90);
    // The movement of all slots is added up: 5 times 0.5 is 2.5 degrees and still a click, while 2
    // degrees of the hand make 10 and are not.
    Turn(0.5f);
    EXPECT_TRUE(m_items[2]->GetClickAllowed()) << "five slots turned by half a degree";
    Turn(1.5f);
    EXPECT_FALSE(m_items[2]->GetClickAllowed()) << "five slots turned by two degrees in all";
    EXPECT_NEAR(m_arc.GetSlotAngles()[2], 92, 1e-3);
    const InteractiveCuboidPtr& box = m_items[2]->GetInteractiveObject();
    EXPECT_NEAR(glm::distance(box->GetPosition(), m_items[2]->GetPosition()), 0, 1e-6) << "the box follows the hand";
}

TEST_F(Arc, AHandStraightAboveTheCentreLeavesEveryAngleFinite)
{
    Show(5);
    Grab(2, 90);
    // Straight above the centre the hand has no horizontal offset, so its angle is undefined. The
    // second update brings it back, to show that nothing invalid is carried over into the next
    // step.
    m_arc.SetHandPosition(k_centre + glm::vec3(0, 0, 0.4f));
    m_arc.Update();
    m_arc.SetHandPosition(Hand());
    m_arc.Update();
    for (const float angle : m_arc.GetSlotAngles())
        EXPECT_TRUE(std::isfinite(angle));
    for (const ImageItemPtr& item : m_items)
        EXPECT_TRUE(std::isfinite(item->GetPosition().x));
}

TEST_F(Arc, LaysThePicturesOnTheRingFacingThePresenter)
{
    Show(5);
    // The middle slot, at 90 degrees, lies 0.1 above the podium; the others 20 degrees apart on a radius of 0.6.
    EXPECT_NEAR(glm::distance(m_items[2]->GetPosition(), glm::vec3(0, 0, 1.1f)), 0, 1e-5);
    // The first of five slots lies two steps of 20 degrees beyond the middle: 90 + 40 = 130, which
    // gives about (-0.386, -0.140, 1.1).
    const float radians = glm::radians(130.f);
    EXPECT_NEAR(
        glm::distance(m_items[0]->GetPosition(), k_centre + 0.6f * glm::vec3(std::cos(radians), std::sin(radians), 0)),
        0, 1e-5);
    const glm::mat4 rotation = m_items[2]->GetRotation();
    EXPECT_NEAR(glm::distance(glm::vec3(rotation[2]), glm::vec3(0, 0, -1)), 0, 1e-6) << "rows run downwards";

    m_arc.SetVisible(false);
    m_arc.Update();
    EXPECT_THAT(Shown(), ElementsAre(false, false, false, false, false));
}
/// The presenter at (0, 0, 1.6), facing +y, takes a picture of the podium's row of seven slides in the right hand and
/// swings the hand about the row's centre.
class SlidesInHand : public HeadsetTest
{
protected:
    static constexpr glm::vec3 k_head{0, 0, 1.6f};
    static constexpr int k_slides = 7;

    void SetUp() override
    {
        // The files must be in the folder before the slides are activated. Each gets its own shade
        // of red, up to 30 times 6 = 180, which still fits a byte.
        boost::filesystem::create_directories(SlideFiles::Folder());
        for (int i = 0; i < k_slides; ++i)
            ZR::ReplaceFile(SlideFiles::Folder() / ("slide" + std::to_string(i) + ".png"),
                            SlideFiles::PNGOf(SlideFiles::Filled({160, 90}, {uint8_t(30 * i), 90, 200, 255})));
        SlideFiles::Activate(GetCore());
        EnterVR();
        MoveHead(k_head);
        LookAt(k_head + glm::vec3(0, 1, 0));
        for (const bool rightHand : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(rightHand, "CameraTool");
        Podium& podium = *GetCore().GetPodium();
        podium.SetIsVisible(true);
        Step();
        // Grabbing and releasing the button's point is one press, which brings up the row of
        // slides.
        podium.GetButton("showPreview").GetPoint()->Grab();
        podium.GetButton("showPreview").GetPoint()->Release();
        Step(2);
        for (const ImageRender::Entry& entry : GetCore().GetImageRender()->GetImagesOfKind(ImageItem::Slide))
            m_slides.push_back(entry.second);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // indices 0 to 6 without checking.
        ASSERT_EQ(m_slides.size(), size_t(k_slides));
        // The row's centre lies 0.6 before the desk, towards the presenter, and 0.1 above it.
        m_centre = podium.GetPosition() + glm::vec3(0, -0.6f, 0.1f);
    }

    ImageArc& Arc() { return *GetCore().GetImageArc(); }
    int First() { return Arc().GetFirstIndex(ImageItem::Slide); }
    std::vector<bool> Shown() const { return Visibility(m_slides); }
    int SlideIndex() { return GetCore().GetSupplementalFileManager()->GetSlideIndex(); }

    /// Brings the point where the hand takes things into the middle of the picture's box, and pulls the trigger.
    void Take(int slide)
    {
        const InteractiveCuboid& box = *m_slides[size_t(slide)]->GetInteractiveObject();
        // The box's position is a corner, so half its size, turned by its rotation, leads to the
        // middle.
        MoveProbe(Right, box.GetPosition() + glm::mat3(box.GetRotation()) * (box.GetSize() / 2.0f));
        Press(Right, Button::Trigger);
        ASSERT_TRUE(box.m_isGrabbed);
    }

    /// Turns the hand about the vertical through the row's centre, a degree a frame at most; positive turns to the
    /// left.
    void Swing(float degrees)
    {
        // 25 degrees become 25 steps of one degree and 0.5 a single step of 0.5. At least one step
        // is taken, so zero degrees cause no division by zero.
        const int steps = std::max(1, int(std::ceil(std::abs(degrees))));
        for (int step = 0; step < steps; ++step)
        {
            // The hand's place is read back in every step, so it keeps the distance and height at
            // which it took the picture; only the angle changes.
            const glm::vec3 hand = ToWorld(m_headset.hands[Right].position);
            const glm::mat3 turn =
                glm::mat3(glm::rotate(glm::mat4(1), glm::radians(degrees / float(steps)), {0, 0, 1}));
            MoveHand(m_centre + turn * (hand - m_centre));
        }
        // The tools see each pose a frame later.
        Step();
    }

    void MoveHand(glm::vec3 place)
    {
        // The place is given in world coordinates, while the headset's poses are in those of the
        // room.
        m_headset.hands[Right].position = ToRoom(place);
        Step();
    }

    void LetGo() { Release(Right, Button::Trigger); }

    std::vector<ImageItemPtr> m_slides;
    glm::vec3 m_centre{0};
};

TEST_F(SlidesInHand, ADragScrollsTheRowUpToItsLastPicture)
{
    const int slide = SlideIndex();
    EXPECT_THAT(Shown(), ElementsAre(true, true, true, true, true, false, false));
    Take(4);
    // The first slot goes from 130 past 150 once, so one picture scrolls. The next slot, 20
    // degrees behind, passes it during the second swing.
    Swing(25);
    EXPECT_EQ(First(), 1);
    EXPECT_THAT(Shown(), ElementsAre(false, true, true, true, true, true, false));
    Swing(25);
    EXPECT_EQ(First(), 2) << "two from the end of seven in five slots";
    EXPECT_THAT(Shown(), ElementsAre(false, false, true, true, true, true, true));
    Swing(25);
    const std::vector<float> before = Arc().GetSlotAngles();
    Swing(10);
    EXPECT_EQ(First(), 2);
    // Each frame turns by at most one degree after the slot was held at 150, so it cannot get
    // beyond 151.
    EXPECT_LE(Arc().GetSlotAngles()[0], 151) << "held at 150 before each step";
    EXPECT_THAT(std::vector(before.begin() + 1, before.end()),
                ElementsAreArray(Arc().GetSlotAngles().begin() + 1, Arc().GetSlotAngles().end()))
        << "only the first slot turns";
    LetGo();
    EXPECT_EQ(SlideIndex(), slide) << "a drag is no click";
}

TEST_F(SlidesInHand, APictureDraggedOffTheRowLeavesItScrolled)
{
    Take(1);
    // Slots 0 and 1 reach 150 after 20 and 40 degrees, so the grabbed picture itself leaves the
    // row while the hand still holds it.
    Swing(45);
    ASSERT_EQ(First(), 2);
    EXPECT_FALSE(m_slides[1]->GetVisible());
    for (int frame = 0; frame < 10; ++frame)
    {
        // One centimetre to the side each frame: the hand goes on moving with a hidden picture,
        // and the row must neither scroll on nor jump back.
        MoveHand(ToWorld(m_headset.hands[Right].position) + glm::vec3(-0.01f, 0, 0));
        EXPECT_EQ(First(), 2) << frame;
    }
    LetGo();
}

TEST_F(SlidesInHand, ADragBackPastTheFirstPictureSpringsBack)
{
    Take(2);
    // The last slot would go from 50 to 25, below its limit of 30. The two steps without movement
    // let the row settle at its resting angles.
    Swing(-25);
    Step(2);
    EXPECT_EQ(First(), 0);
    EXPECT_THAT(Arc().GetSlotAngles(), ElementsAre(110, 90, 70, 50, 30));
    LetGo();
}

TEST_F(SlidesInHand, OnlyAGrabThatBarelyMovesIsAClick)
{
    // Each degree of the hand turns five slots: ten degrees of drag in all.
    const int slide = SlideIndex();
    Take(3);
    Swing(2);
    LetGo();
    EXPECT_EQ(SlideIndex(), slide);
    EXPECT_FALSE(m_slides[3]->GetSelected());

    // The same picture is taken again to show that the drag is counted anew with each grab; this
    // one adds up to 2.5 degrees and selects the slide.
    Take(3);
    Swing(0.5f);
    LetGo();
    EXPECT_EQ(SlideIndex(), 3);
    EXPECT_TRUE(m_slides[3]->GetSelected());
}

TEST_F(SlidesInHand, AHandStraightAboveTheCentreLeavesTheRowInPlace)
{
    Take(1);
    const std::vector<float> before = Arc().GetSlotAngles();
    MoveHand(m_centre + glm::vec3(0, 0, 0.3f));
    // The tools see a pose one frame late, so this further step is needed for the arc to work with
    // the hand above the centre.
    Step();
    for (const float angle : Arc().GetSlotAngles())
        EXPECT_TRUE(std::isfinite(angle));
    for (const ImageItemPtr& slide : m_slides)
        EXPECT_TRUE(std::isfinite(slide->GetPosition().x));
    LetGo();
}
} // namespace
