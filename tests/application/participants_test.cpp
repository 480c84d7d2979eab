/*
 * Draws another participant into an offscreen target and judges the picture by counting pixels of
 * certain colours. The test changes the shared world state directly and draws anew after each
 * change.
 */
#include "application/participants.h"

#include "statesync/worldstate.h"
#include "support/application/apptest.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"

namespace
{
using ParticipantsTest = AppTest;

TEST_F(ParticipantsTest, OthersAppearWithTheirBadgesUnlessTheyAreTooNear)
{
    const glm::ivec2 size(480, 320);
    const glm::vec3 viewer(0, -1.5f, 1.5f);
    Render(size);
    ZR::FrameBuffer target;
    target.Create(size.x, size.y, true, false, true, true);
    ParticipantRenderer participants(GetCore());
    const auto draw = [&](int ownSlot) {
        target.Bind();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The mask holds slot 2 alone, so nobody is left to draw when the own slot is 2 as well.
        participants.Draw(1 << 2, ownSlot, viewer);
        return Picture::Read(size);
    };

    auto& world = GetCore().GetWorldState()->Values();
    // The last four numbers are the position, 0.7 from the viewer; moving it to -1.1 below leaves
    // 0.4, which is too near.
    world.headTransforms[2] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, -0.8f, 1.5f, 1};
    world.userColors[2] = 0x40C0FF;
    const Picture plain = draw(1);
    EXPECT_GT(plain.CountLit(), 5000);
    EXPECT_EQ(draw(2).CountLit(), 0);

    world.mutedUsers = 1 << 2;
    world.narrationMenuState = 2 << 8;
    const Picture badged = draw(1);
    badged.Save("participant");
    EXPECT_GT(badged.Count([](glm::ivec4 c) { return c.r > 150 && c.g < 110; }), 50) << "The red microphone";
    EXPECT_GT(badged.Count([](glm::ivec4 c) { return c.r > 150 && c.g > 150 && c.b < 110; }), 20) << "The star";

    world.headTransforms[2][3].y = -1.1f;
    EXPECT_EQ(draw(1).CountLit(), 0);
}
} // namespace
