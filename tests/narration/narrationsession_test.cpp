/*
 * Records a narration while disconnected, replays it inside a session and checks from the peer's
 * side that the project movement and the drawn points arrive. The fixture does the recording, the
 * saving and the rejoining. The test then plays the tour by the same name, polls the peer's world
 * until the last recorded transform shows up, and only then reads the geometry slot.
 */
#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"

#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

namespace
{
class NarrationInASession : public WithPeer<VolumeTest>
{
protected:
    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }

    /// Records alone, with the project moving and a pointer of many points, then joins the session again.
    void RecordTourAlone()
    {
        Own().Disconnect();
        Own().Deinit();
        GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
        Player().RecordWithCountdown("tour");
        ASSERT_TRUE(StepUntil([&] { return Player().GetState() == NarrationPlayer::Recording; }));
        for (int frame = 0; frame < 60; ++frame)
        {
            // The x offset grows by 0.01 a frame, so frame 59, the last of the 60, leaves the
            // project at 0.59, the translation the test waits for.
            Own().UpdateProjectTransform(glm::translate(glm::mat4(1), glm::vec3(0.01f * float(frame), 0, 1)));
            for (int point = 0; point < 60; ++point)
                renderer.AddVertex(glm::vec3(float(point), 0, 1), 0.01f, glm::ivec4(255, 0, 0, 255));
            GetCore().GetUserGeometrySync()->RecordPoints();
            renderer.CommitPoints();
            Step();
        }
        ASSERT_TRUE(Player().StopRecording());
        Player().SaveRecording();

        Own().Init();
        Own().Connect({.address = k_loopback}, "");
        // A user id of zero or more is the sign that the session has been joined again.
        ASSERT_TRUE(Until([&] { return Own().GetUserId() >= 0; }));
    }
};

TEST_F(NarrationInASession, APlayedNarrationGoesThroughTheSessionToThePeer)
{
    RecordTourAlone();

    ASSERT_TRUE(Player().Play("tour"));
    const glm::mat4 last = glm::translate(glm::mat4(1), glm::vec3(0.59f, 0, 1));
    EXPECT_TRUE(Until([&] { return m_peerWorld.Values().projectTransformation == last; }))
        << "the peer follows the narrated project";
    const auto geometry = m_peerWorld.m_buffer.GetSlot(StateSync::Sections::UserGeometry);
    ASSERT_FALSE(geometry.empty());
    EXPECT_GT(geometry[0].size(), 1366u) << "a record sent in fragments arrived whole";
}
} // namespace
