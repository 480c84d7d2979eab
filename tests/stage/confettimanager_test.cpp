#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/interactiveobject.h"
#include "stage/confettimanager.h"
#include "statesync/worldstate.h"
#include "support/application/apptest.h"
#include "support/application/sessiontest.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{
class Confetti : public AppTest
{
protected:
    ConfettiManager& Manager() { return *GetCore().GetConfettiManager(); }
    StateSync::WorldValues& Values() { return GetCore().GetWorldState()->Values(); }
    const std::vector<GeometryRenderer::Vertex>& Pieces()
    {
        return GetCore().GetGeometryRenderer()->GetLists().vertices;
    }

    /// The pieces that one update without time draws, after the update has taken in the shared state.
    size_t CountAfterUpdate(bool isStateChanged = true)
    {
        GetCore().GetWorldState()->m_isDirty = isStateChanged;
        GetCore().GetGeometryRenderer()->Reset(false);
        Manager().Update(0);
        return Pieces().size();
    }
};

TEST_F(Confetti, CelebratesOnTheBorderOfASevenBySevenGrid)
{
    GetCore().GetGeometryRenderer()->Reset(false);
    Manager().ShootConfetti();
    ASSERT_EQ(Pieces().size(), 960u);

    std::map<std::pair<float, float>, int> perCell;
    for (const GeometryRenderer::Vertex& piece : Pieces())
    {
        EXPECT_EQ(piece.position.z, 0);
        ++perCell[{piece.position.x, piece.position.y}];
    }
    std::map<std::pair<float, float>, int> expected;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            if (i == 0 || i == 6 || j == 0 || j == 6)
                expected[{i * 0.6666667f - 2, j * 0.67f - 2}] = 40;
    EXPECT_EQ(perCell, expected);
    EXPECT_FLOAT_EQ(perCell.rbegin()->first.second, 2.02f);
}

// A burst that starts in an update is drawn where it begins and again as the update advances them all, so in that
// frame it shows twice over.
TEST_F(Confetti, CelebratesOnceForEachNewPartyValue)
{
    EXPECT_EQ(CountAfterUpdate(), 0u);
    Values().partyMode = 12.5;
    EXPECT_EQ(CountAfterUpdate(), 2 * 960u);
    EXPECT_EQ(CountAfterUpdate(), 960u);
    for (const double nothing : {0.0, std::numeric_limits<double>::quiet_NaN(), 12.5})
    {
        Values().partyMode = nothing;
        EXPECT_EQ(CountAfterUpdate(), 960u) << nothing;
    }
    Values().partyMode = 13;
    EXPECT_EQ(CountAfterUpdate(false), 960u) << "the shared state is read only when it changed";
    EXPECT_EQ(CountAfterUpdate(), 3 * 960u);
}

TEST_F(Confetti, StreamsFromTheHandThatEachUserAnnounces)
{
    constexpr glm::vec3 k_left(1, 2, 3), k_right(-1, -2, 3);
    Values().leftHandleTransforms[3] = glm::translate(glm::mat4(1), k_left);
    Values().rightHandleTransforms[3] = glm::translate(glm::mat4(1), k_right);
    struct Step
    {
        StateSync::Confetti entry;
        size_t pieces;
        glm::vec3 newest;
    };
    const Step steps[] = {
        {{4.0, false}, 40, k_left},
        // While both hands stream, only the second hand's is drawn.
        {{5.0, true}, 60, k_right},
        {{0.0, true}, 80, k_left},
        // Not a number counts as nothing, which is the value already seen: the first hand goes on.
        {{std::numeric_limits<double>::infinity(), false}, 100, k_left},
        {{6.0, false}, 120, k_left},
        {{0.0, false}, 100, k_left},
    };
    for (const Step& step : steps)
    {
        Values().confetti[3] = step.entry;
        EXPECT_EQ(CountAfterUpdate(), step.pieces) << step.entry.time << " " << step.entry.flag;
        EXPECT_EQ(Pieces().back().position, step.newest) << step.entry.time << " " << step.entry.flag;
    }
}

TEST_F(Confetti, SpraysFromAHeldObjectUntilItIsLetGo)
{
    struct Held : InteractiveObject
    {
        glm::mat4 GetTransform() const override { return glm::mat4(1); }
        void SetTransform(const glm::mat4&) override {}
        bool HitTest(const glm::vec3&, float) const override { return false; }
        bool IsScalable() const override { return false; }
    };
    const auto held = std::make_shared<Held>();
    held->SetPosition({0.5f, 0, 1});
    Manager().SetEmitter(held);
    EXPECT_EQ(Manager().GetEmitter(), held);
    EXPECT_EQ(CountAfterUpdate(false), 40u);
    EXPECT_EQ(Pieces().back().position, GetCore().GetVRWorldTransform()->TransformPoint({0.5f, 0, 1}));
    EXPECT_EQ(CountAfterUpdate(false), 60u);
    Manager().SetEmitter(nullptr);
    EXPECT_EQ(CountAfterUpdate(false), 40u);
}

TEST_F(Confetti, FinishedBurstsLeave)
{
    Manager().ShootConfetti();
    Step(40, 0.5f);
    EXPECT_EQ(CountAfterUpdate(false), 0u);
}
/// The application serves a session that one more user has joined.
class ConfettiInASession : public WithPeer<Confetti>
{
protected:
    static constexpr size_t k_celebration = 48 * 20;
};

TEST_F(ConfettiInASession, APeersNewPartyShootsOnceAndTheUsersOwnStreamIsNotDrawnFromItsHand)
{
    m_peer.UpdatePartyMode(7);
    ASSERT_TRUE(Until([&] { return Values().partyMode == 7; }));
    EXPECT_EQ(CountAfterUpdate(), k_celebration);

    // The same value again, and one that is not a number, shoot nothing.
    for (const double nothing : {7.0, std::numeric_limits<double>::quiet_NaN()})
    {
        m_peer.UpdatePartyMode(nothing);
        ASSERT_TRUE(Until([&] { return std::isnan(nothing) ? std::isnan(Values().partyMode) : true; }));
        Step(10);
        EXPECT_EQ(CountAfterUpdate(), k_celebration) << nothing;
    }

    // The user's own stream leaves an object in their hand, never their hand as the session shows it.
    Own().UpdateConfetti({5.0, true});
    ASSERT_TRUE(Until([&] { return Values().confetti[size_t(Own().GetUserId())].time == 5.0; }));
    EXPECT_EQ(CountAfterUpdate(), k_celebration);
    m_peer.UpdateConfetti({5.0, true});
    ASSERT_TRUE(Until([&] { return Values().confetti[size_t(m_peer.GetUserId())].time == 5.0; }));
    EXPECT_GT(CountAfterUpdate(), k_celebration) << "the other user's stream is drawn";
}
} // namespace
