/*
 * Tests which value a timeline shows at a time, how adding and moving keep its key frames in
 * order, and how camera poses blend between them. A key frame with a hold covers the times from
 * its start up to, but not including, start plus hold; what follows is a transition to the next
 * one or a plain jump. The first tests use integers, which show the window rules without any
 * blending; the camera tests sample through GetPoseAt and compare with SciPy.
 */
#include "keyframes/timeline/keyframetimeline.h"
#include "keyframes/timeline/keypose.h"

#include <gmock/gmock.h>

#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using Timeline = KeyFrameTimeline<int>;

Timeline Make(std::initializer_list<std::tuple<int, int, int>> frames)
{
    Timeline timeline;
    for (const auto& [start, hold, value] : frames)
        timeline.Add(start, hold, value);
    return timeline;
}

/// The value shown at a time, or −1 during a transition.
int Shown(const Timeline& timeline, int time)
{
    const TimelineSample<int> sample = timeline.SampleAt(time);
    return sample.to ? -1 : *sample.from;
}

TEST(KeyFrameTimeline, HoldsThenMovesOnlyAcrossGapsLongerThanTheMinimum)
{
    // The first hold ends at 1000, so 999 still shows 1 and 1000 is already moving; without a
    // hold, 3000 moves from its own start. The gap of 100 between 6001 and 6101 is too short for a
    // transition, so 6050 keeps showing 4. Times before the first key frame show the first one.
    const Timeline timeline = Make({{0, 1000, 1}, {3000, 0, 2}, {6000, 0, 3}, {6001, 0, 4}, {6101, 0, 5}});
    const std::pair<int, int> cases[] = {{-50, 1},   {0, 1},    {500, 1},  {999, 1},  {1000, -1}, {2999, -1},
                                         {3000, -1}, {6000, 3}, {6001, 4}, {6050, 4}, {6101, 5},  {99999, 5}};
    for (const auto& [time, shown] : cases)
        EXPECT_EQ(Shown(timeline, time), shown) << time;

    const TimelineSample<int> halfway = timeline.SampleAt(2000);
    EXPECT_EQ(std::pair(halfway.fromTime, halfway.toTime), std::pair(1000, 3000));
    EXPECT_EQ(std::pair(*halfway.from, *halfway.to), std::pair(1, 2));
}

TEST(KeyFrameTimeline, HoldPastTheNextStartJumpsThere)
{
    Timeline timeline = Make({{0, 5000, 1}});
    // Put into the map directly, because Add would treat 3000 as lying inside the window 0 to 5000
    // and only replace the first value.
    timeline.GetFrames().emplace(3000, std::pair{2, 0});
    EXPECT_EQ(Shown(timeline, 2999), 1);
    EXPECT_EQ(Shown(timeline, 3000), 2);
}

TEST(KeyFrameTimeline, AddInsideAWindowReplacesThatKeyFramesValue)
{
    // 1200 + 100 ends inside the window 1000 to 1500, so only the value changes and the old hold
    // of 500 stays. 1450 + 100 ends at 1550, past the window, and becomes a key frame of its own
    // beside the unchanged first one.
    struct Case
    {
        int start, hold;
        std::map<int, int> times;
        int valueAt1000;
    } const cases[] = {
        {1200, 100, {{1000, 500}}, 9}, {1000, 7, {{1000, 500}}, 9}, {1450, 100, {{1000, 500}, {1450, 100}}, 1}};
    for (const Case& c : cases)
    {
        Timeline timeline = Make({{1000, 500, 1}});
        timeline.Add(c.start, c.hold, 9);
        EXPECT_EQ(timeline.GetKeyFrameTimes(), c.times) << c.start;
        EXPECT_EQ(timeline.GetFrames().at(1000).first, c.valueAt1000) << c.start;
    }
}

TEST(KeyFrameTimeline, MovesNeverReorderOrOverlap)
{
    // A new start of 400 falls into the window 0 to 500 and is refused, while 500 only touches its
    // end and is allowed. No key frame covers 700, so nothing moves; 200 lies in the first window
    // and therefore picks the key frame at 0.
    struct Case
    {
        int time, newStart, newHold;
        bool moved;
        std::map<int, int> after;
    } const twoFrames[] = {{1000, 400, 0, false, {{0, 500}, {1000, 0}}}, {1000, 0, 0, false, {{0, 500}, {1000, 0}}},
                           {1000, 500, 0, true, {{0, 500}, {500, 0}}},   {1000, -1, 0, false, {{0, 500}, {1000, 0}}},
                           {700, 800, 0, false, {{0, 500}, {1000, 0}}},  {200, 0, 900, true, {{0, 900}, {1000, 0}}}};
    for (const Case& c : twoFrames)
    {
        Timeline timeline = Make({{0, 500, 1}, {1000, 0, 2}});
        EXPECT_EQ(timeline.Move(c.time, c.newStart, c.newHold), c.moved) << c.newStart;
        EXPECT_EQ(timeline.GetKeyFrameTimes(), c.after) << c.newStart;
    }

    Timeline three = Make({{0, 0, 1}, {1000, 0, 2}, {2000, 0, 3}});
    // 1500 + 600 would reach 2100, past the next start at 2000. The refused move must leave the
    // key frame at 1000, where the next call looks for it.
    EXPECT_FALSE(three.Move(1000, 1500, 600));
    EXPECT_TRUE(three.Move(1000, 1500, 500));
    EXPECT_EQ(three.GetFrames().at(1500).first, 2);
}

TEST(KeyFrameTimeline, CoveringKeyFrameEndsBeforeItsHoldEnds)
{
    const Timeline timeline = Make({{0, 500, 1}, {500, 0, 2}, {900, 50, 3}});
    EXPECT_EQ(timeline.GetKeyFrameAt(499), KeyFrameSpan(0, 500));
    // A key frame without a hold is still found at its own start, although its window is empty.
    EXPECT_EQ(timeline.GetKeyFrameAt(500), KeyFrameSpan(500, 0));
    EXPECT_EQ(timeline.GetKeyFrameAt(950), k_noKeyFrame);
    EXPECT_EQ(timeline.GetEndTime(), 950);
    EXPECT_EQ(Timeline().GetEndTime(), 0);
}

// The expected poses are SciPy's Slerp and a linear blend of the positions.
TEST(CameraPoses, FollowTheShorterArcBetweenHoldWindows)
{
    KeyPose a, b;
    a.position = {1, 2, 3};
    a.rotation = glm::quat(0.9528748528860296f, 0.14763625576652628f, -0.09842417051101753f, 0.2460604262775438f);
    b.position = {-2, 0.5f, 4};
    // Negated, so that the blend has to choose the shorter way itself.
    b.rotation = -glm::quat(0.7636920464138692f, -0.4599572139912992f, 0.18398288559651968f, 0.4139614925921693f);
    // The transition lasts from 1000 to 3000, so 1200 is a tenth of the way: x = 1 - 0.1 * 3 =
    // 0.7, with no easing.
    KeyFrameTimeline<KeyPose> timeline;
    timeline.Add(0, 1000, a);
    timeline.Add(3000, 0, b);

    struct Expected
    {
        int time;
        glm::vec3 position;
        glm::vec4 xyzw;
    } const cases[] = {
        {1200, {0.7f, 1.85f, 3.1f}, {0.0848911297614467, -0.07001701410674804, 0.270680894410578, 0.9563592249905316}},
        {2000, {-0.5f, 1.25f, 3.5f}, {-0.1672511859619787, 0.04581759946168812, 0.35344873850065084, 0.91923978244317}},
        {2600, {-1.4f, 0.8f, 3.8f}, {-0.3481504513756542, 0.13066634824651496, 0.3960510421616515, 0.8395600875729613}},
    };
    for (const Expected& c : cases)
    {
        const KeyPose pose = GetPoseAt(timeline, c.time);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pose.position[i], c.position[i], 1e-5) << c.time;
        const glm::quat expected(c.xyzw.w, c.xyzw.x, c.xyzw.y, c.xyzw.z);
        // A quaternion and its negative are the same rotation, but the opposite sign would give an
        // angle near 2π here, so the sign has to match as well.
        EXPECT_NEAR(glm::angle(pose.rotation * glm::inverse(expected)), 0, 1e-5) << c.time;
    }
    EXPECT_EQ(GetPoseAt(timeline, 500).position, a.position);
    EXPECT_EQ(GetPoseAt(timeline, 3000).position, b.position);
    EXPECT_EQ(GetPoseAt({}, 10).scale, 1.f);
}

TEST(CameraPoses, TwoHundredSamplesMatchSciPysSlerpBetweenTheHoldWindows)
{
    struct Key
    {
        int start, hold;
        glm::vec3 position;
        glm::quat rotation;
    };
    const Key keys[] = {
        {0, 1000, {1, 2, 3}, glm::angleAxis(0.4f, glm::normalize(glm::vec3(1, -0.5f, 2)))},
        {3000, 500, {-2, 0.5f, 4}, -glm::angleAxis(2.5f, glm::normalize(glm::vec3(-1, 0.3f, 0.8f)))},
        {5000, 0, {0.5f, -1, 2}, glm::angleAxis(-1.2f, glm::normalize(glm::vec3(0.2f, 1, -0.4f)))},
    };
    KeyFrameTimeline<KeyPose> timeline;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("camera-poses-" + std::to_string(getpid()) + ".txt");
    std::ofstream out(file);
    // Nine significant digits are enough to carry a float through text unchanged.
    out.precision(9);
    const auto write = [&](const glm::vec3& p, const glm::quat& q) {
        out << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w << '\n';
    };
    for (const Key& key : keys)
    {
        KeyPose pose;
        pose.position = key.position;
        pose.rotation = key.rotation;
        timeline.Add(key.start, key.hold, pose);
        out << key.start << ' ' << key.hold << ' ';
        write(key.position, key.rotation);
    }
    out << "-\n";
    for (int sample = 0; sample < 200; ++sample)
    {
        // Integer steps from 0 to 5200: sample 1 falls on 26, and the last one lies 200 past the
        // final key frame.
        const int time = sample * 5200 / 199;
        const KeyPose pose = GetPoseAt(timeline, time);
        out << time << ' ';
        write(pose.position, pose.rotation);
    }
    // Closing flushes the file; the reference process started next could otherwise read it
    // incomplete.
    out.close();
    EXPECT_EQ(std::system((SLERP_REFERENCE " " + file.string()).c_str()), 0);
    std::filesystem::remove(file);
}

TEST(CameraPoses, DecomposeDividesOutAUniformScale)
{
    const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, -2, 0.5f)));
    const glm::mat4 m =
        glm::translate(glm::mat4(1), {4, 5, 6}) * glm::mat4_cast(turn) * glm::scale(glm::mat4(1), {2, 2, 2});
    const KeyPose pose = DecomposeTransform(m);
    EXPECT_NEAR(pose.scale, 2, 1e-6);
    EXPECT_EQ(pose.position, glm::vec3(4, 5, 6));
    // The absolute value accepts either sign of the quaternion, as both mean the same turn.
    EXPECT_NEAR(glm::abs(glm::dot(pose.rotation, turn)), 1, 1e-6);
}
} // namespace
