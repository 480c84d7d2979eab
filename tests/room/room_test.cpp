/*
 * Checks the room by what it computes and by what it draws. The dimmer and chair tests need no
 * application, while the RoomTest ones change the running application's room and read the result
 * from scene nodes or rendered pictures. Pictures are compared by counting pixels, so the steps
 * taken between two renders decide what a count means.
 */
#include "configsettings/configmanager.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "keyframes/keyframemanager.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "support/application/apptest.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrscene/zrscenenode.h"

namespace
{
class RoomTest : public AppTest
{
protected:
    RoomManager& m_room = *GetCore().GetRoom();
};

// Counts pixels whose given channel exceeds the stronger of the other two by more than 25. With
// (200, 170, 100), channel 0 counts because 200 > 195; a grey pixel never does.
int CountTinted(const Picture& picture, int channel)
{
    return picture.Count(
        [=](glm::ivec4 p) { return p[channel] > 25 + std::max(p[(channel + 1) % 3], p[(channel + 2) % 3]); });
}

TEST(RoomDimmer, AReversedRampContinuesFromWhereItWas)
{
    RoomDimmer dimmer;
    // The level starts at 1 and moves by 0.2 a second: down to 0.8, up to 0.9 in half a second,
    // then a minute of dimming stops at 0.4, from where three seconds lead back to 1.
    EXPECT_FLOAT_EQ(dimmer.Update(1, true), 0.8f);
    EXPECT_FLOAT_EQ(dimmer.Update(0.5f, false), 0.9f);
    EXPECT_FLOAT_EQ(dimmer.Update(60, true), 0.4f);
    EXPECT_FLOAT_EQ(dimmer.Update(3, false), 1);
}

TEST(Seating, ChairsStandAtTheirPlacesAndFaceTheTable)
{
    const std::vector<glm::mat4> row = Room::ArrangeChairs(Room::ConferenceTable, 5);
    const std::vector<glm::vec2> places = {{-2, -1}, {-1, -1}, {0, -1}, {-2, 1}, {-1, 1}};
    ASSERT_EQ(row.size(), places.size());
    for (size_t i = 0; i < row.size(); ++i)
    {
        // Column 3 holds the position. Five chairs split into three and two, and each side fills
        // from x = -2.
        EXPECT_EQ(glm::vec2(row[i][3]), places[i]);
        // The chair's own x axis points along y with the sign of its side, so the two rows are
        // turned opposite ways.
        EXPECT_NEAR(row[i][0].y, places[i].y, 1e-6);
    }

    const glm::mat4 fourth = Room::ArrangeChairs(Room::RoundTable, 4).at(3);
    EXPECT_NEAR(fourth[3].x, 1.3f, 1e-6);
    EXPECT_NEAR(fourth[0].x, 1, 1e-6);
    // Counts out of range are adjusted, not refused: 0 gives two facing chairs and 255 gives
    // twelve at the round table.
    EXPECT_EQ(Room::ArrangeChairs(Room::FacingChairs, 0).size(), 2u);
    EXPECT_EQ(Room::ArrangeChairs(Room::RoundTable, 255).size(), 12u);
}

TEST_F(RoomTest, AMirroredUserSitsAtTheirSeat)
{
    m_room.SetTableSeating(Room::ConferenceTable);
    m_room.SetChairCount(10);
    Step();

    glm::mat4 head(1);
    Room::GetUserSeatTransform(head, 3, 2, &m_room);
    EXPECT_EQ(glm::vec3(head[3]), glm::vec3(-1, 1, 1.1f));
}

TEST_F(RoomTest, ScreensShowTextThenAPictureUprightThenTextAgain)
{
    SetWindowSize({1200, 800});
    Screenshot().Save("room_welcome");
    const Picture welcome = Render();

    // Six red rows against two green ones make the slide unsymmetrical, so a flipped picture would
    // show red where the last rows' green is expected.
    Raster slide = Raster::ConstructEmpty(Raster::RGB8, {3, 8, 1});
    for (int y = 0; y < 8; ++y)
        std::fill_n(slide.Row<glm::u8vec3>(y), 3, y < 6 ? glm::u8vec3(255, 0, 0) : glm::u8vec3(0, 255, 0));
    m_room.DisplayRaster(slide);
    Step();
    const Picture shown = Render();
    EXPECT_TRUE(IsNear(shown.At(50, 75), {0, 255, 0, 255}));
    EXPECT_TRUE(IsNear(shown.At(50, 130), {255, 0, 0, 255}));

    m_room.SetDisplayState(0);
    Step();
    EXPECT_EQ(Render().CountDifferent(welcome), 0);
    m_room.ClearFrameBuffer();
    EXPECT_GT(Render().CountDifferent(welcome), 200);
}

TEST_F(RoomTest, AHiddenRoomMayKeepItsFloorAndScreens)
{
    ConfigManager::SetIntVariable("skyboxID", -2);
    EXPECT_EQ(m_room.GetNode(), nullptr);

    m_room.KeepFloorAndTV(true);
    ZR::SceneNode* node = m_room.GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->FindNode("Plane007")->m_visible);
    EXPECT_FALSE(node->FindNode("Walls")->m_visible);

    ConfigManager::SetIntVariable("skyboxID", -1);
    RunFrames();
    // The node was fetched while the id was -2, so the same node has to follow the change to -1.
    EXPECT_TRUE(node->FindNode("wall_px001")->m_visible);
    EXPECT_FALSE(node->FindNode("wall_px002")->m_visible);
}

TEST_F(RoomTest, AFilmShowsTheRoomThatIsOnAlsoBeforeAGreenScreen)
{
    ConfigManager::SetIntVariable("skyboxID", -2);
    m_room.SetRoomVisibleState(true);
    ASSERT_EQ(m_room.GetNode(), nullptr);
    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    keyFrames.SetIsCapturing(true);
    // Capturing brings the node back although the id still hides the room, but only while the
    // visible state is on.
    EXPECT_NE(m_room.GetNode(), nullptr);
    m_room.SetRoomVisibleState(false);
    EXPECT_EQ(m_room.GetNode(), nullptr) << "a room that is off stays off";
    keyFrames.SetIsCapturing(false);
}

TEST_F(RoomTest, FurnitureHighlightsAndHandlesAreDrawnForOneFrame)
{
    GetCore().GetVRWorldTransform()->SetTranslation({0, -3.6f, 1.7f});
    Step();
    const Picture empty = Render({900, 600});

    m_room.SetTableSeating(Room::ConferenceTable);
    m_room.SetChairCount(10);
    Step();
    m_room.SetHighlightedChair(true, m_room.GetChairTransforms().at(1));
    for (const float x : {-0.5f, 0.5f})
    {
        const glm::mat4 place = glm::scale(glm::translate(glm::mat4(1), {x, -1, 2}), glm::vec3(4));
        GetCore().GetInstancedMeshRenderer()->AddSphere(place, x < 0 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
    }
    // Rendered before the next step, so the highlight and the spheres are still there; the render
    // after that step keeps only the furniture.
    const Picture marked = Render({900, 600});
    marked.Save("room_furniture");
    Step();
    const Picture furnished = Render({900, 600});

    EXPECT_GT(furnished.CountDifferent(empty), 20000);
    for (int channel = 0; channel < 3; ++channel)
    {
        // The spheres are pure red and pure blue, so the extra green has to come from the
        // highlighted chair.
        EXPECT_GT(CountTinted(marked, channel), CountTinted(furnished, channel) + 300) << channel;
    }
}
} // namespace
