#include "core.h"
#include "stage/imagearc.h"
#include "stage/imagerender.h"
#include "support/application/apptest.h"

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
    item->SetTexture(nullptr, {160, 90});
    item->CreateInteractiveObject(withBox);
    return item;
}

std::vector<bool> Visibility(const std::vector<ImageItemPtr>& items)
{
    std::vector<bool> visible;
    for (const ImageItemPtr& item : items)
        visible.push_back(item->GetVisible());
    return visible;
}

TEST(ImageRenderKinds, ShowOneKindAtATimeAndNeverHideTheMirror)
{
    ImageRender render(nullptr);
    const ImageItemPtr mirror = MakeItem(ImageItem::Mirror, false), slide = MakeItem(ImageItem::Slide),
                       scene = MakeItem(ImageItem::Scene);
    for (const ImageItemPtr& item : {mirror, slide, scene})
        render.AddImage(item);
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Mirror);
    EXPECT_TRUE(render.GetImages(false).empty());
    EXPECT_EQ(render.GetImages(true).size(), 1u);

    render.SetKindActive(ImageItem::Slide, true);
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, true, false));
    EXPECT_FALSE(scene->GetInteractiveObject()->IsEnabled()) << "a hidden picture cannot be grabbed";
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Slide);

    render.SetKindActive(ImageItem::Scene, true);
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, false, true));
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Slide) << "the second active kind";
    render.SetKindActive(ImageItem::Slide, false);
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Scene);

    render.HideAllButMirror();
    EXPECT_THAT(Visibility({mirror, slide, scene}), ElementsAre(true, false, false));
    render.SetKindActive(ImageItem::Scene, false);
    render.SetKindActive(ImageItem::Scene, false);
    EXPECT_EQ(render.GetCurrentKind(), ImageItem::Mirror);

    render.RemoveImage(MakeItem(ImageItem::Slide));
    render.RemoveImage(slide);
    EXPECT_EQ(render.GetImagesOfKind(ImageItem::Slide).size(), 0u);
    EXPECT_EQ(render.GetImageNames().size(), 2u);
}

TEST(ImageRenderKinds, SelectsOneSlideOrNone)
{
    ImageRender render(nullptr);
    const ImageItemPtr scene = MakeItem(ImageItem::Scene);
    std::vector<ImageItemPtr> slides;
    render.AddImage(scene);
    for (int i = 0; i < 3; ++i)
        render.AddImage(slides.emplace_back(MakeItem(ImageItem::Slide)));
    scene->SetSelected(true);
    render.SelectSlide(1);
    EXPECT_FALSE(scene->GetSelected());
    EXPECT_THAT(std::vector<bool>({slides[0]->GetSelected(), slides[1]->GetSelected(), slides[2]->GetSelected()}),
                ElementsAre(false, true, false));
    render.SelectSlide(3);
    for (const ImageItemPtr& slide : slides)
        EXPECT_FALSE(slide->GetSelected());
}

/// Pictures on an arc before a podium at (0, 0, 1) that faces +y; the hand drags about the arc's centre.
class Arc : public AppTest
{
protected:
    static constexpr glm::vec3 k_centre{0, -0.6f, 1.1f};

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
        return k_centre + 0.5f * glm::vec3(std::cos(radians), std::sin(radians), 0.1f);
    }

    std::vector<bool> Shown() const { return Visibility(m_items); }

    ImageArc m_arc{&GetCore()};
    std::vector<ImageItemPtr> m_items;
    float m_handDegrees = 0;
};

TEST_F(Arc, ScrollsForwardByItsFirstSlotAndStopsAtTheLastPicture)
{
    Show(7);
    EXPECT_THAT(Shown(), ElementsAre(true, true, true, true, true, false, false));
    Grab(4, 90);
    for (int frame = 0; frame < 7 && m_arc.GetFirstIndex(ImageItem::Slide) == 0; ++frame)
        Turn(5);
    ASSERT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 1);
    EXPECT_THAT(Shown(), ElementsAre(false, true, true, true, true, true, false));
    EXPECT_EQ(m_arc.GetSlotAngles().size(), 5u);
    EXPECT_NEAR(m_arc.GetSlotAngles()[4], 55, 1e-3) << "50 came in at the end, and turned with the rest";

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
        m_items.clear();
        GetCore().GetImageRender()->HideAllButMirror();
        for (const auto& entry : GetCore().GetImageRender()->GetImagesOfKind(ImageItem::Slide))
            GetCore().GetImageRender()->RemoveImage(entry.second);
        Show(count);
        Grab(1, 90);
        for (int frame = 0; frame < 14; ++frame)
            Turn(-5);
        Turn(0);
        EXPECT_EQ(m_arc.GetFirstIndex(ImageItem::Slide), 0);
        EXPECT_THAT(m_arc.GetSlotAngles(), ElementsAreArray(rested));
    }
}

TEST_F(Arc, ADragOfTwoDegreesIsNoClick)
{
    Show(5);
    Grab(2, 90);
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
} // namespace
