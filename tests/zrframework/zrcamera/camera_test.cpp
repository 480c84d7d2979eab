/*
 * Checks the camera's matrices against GLM's, the room transform against points worked out by
 * hand, and the free-flight controller by posting input events. In the FreeFlight fixture an
 * EventManager passes input to the controller; keys and joystick take effect at the next Update,
 * while a mouse drag turns the camera at once. The controller works on the fixture's own camera
 * and room transform, and the tests read the results from those.
 */
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace ZR;
using namespace ZR::BasicEvents;

namespace
{
// Accepts a distance below 1e-4 and prints the actual point otherwise. Results of type vec4 are
// cut to xyz on the way in, without a division by w.
testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected)
{
    if (glm::distance(actual, expected) < 1e-4f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it is " << actual.x << ' ' << actual.y << ' ' << actual.z;
}

TEST(Camera, MatricesAgreeWithGlm)
{
    Camera camera;
    EXPECT_FLOAT_EQ(camera.SetFieldOfView(90, 2), 2);
    camera.SetUp({0, 0, 1});
    camera.SetPosition({1, 2, 3});
    camera.LookAt({4, -1, 2});
    // These extents replace those that came from the field of view: the expected frustum is built
    // from them alone. They are distances from the axis, so 0.5 on the left becomes -0.5.
    camera.SetExtents(0.5f, 1, 0.9f, 1.2f);
    camera.SetClipPlanes(1, 3);
    // The projection is updated by hand after its last input has changed. UpdateView is not
    // called, so LookAt has to leave the view and world matrices up to date.
    camera.UpdateProjection();

    const glm::mat4 projection = glm::frustum(-0.5f, 1.0f, -1.2f, 0.9f, 1.0f, 3.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(4, -1, 2), glm::vec3(0, 0, 1));
    const glm::mat4 world = glm::inverse(view);
    // The vertical offset is (bottom - top) / (bottom + top), so `bottom` is GLM's top.
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_LT(glm::distance(camera.GetProjectionMatrix()[column], projection[column]), 1e-5f);
        EXPECT_LT(glm::distance(camera.GetViewMatrix()[column], view[column]), 1e-5f);
        EXPECT_LT(glm::distance(camera.GetWorldMatrix()[column], world[column]), 1e-5f);
    }
}

TEST(Camera, KeepsFacingItsTargetOnlyInLookAtModeAndSurvivesLookingStraightDown)
{
    Camera camera;
    camera.SetUp({0, 0, 1});
    camera.SetDirection({0, 2, 0});
    camera.SetPosition({0, 2, 5});
    // The direction comes back with length 1, and moving the camera has not turned it.
    EXPECT_TRUE(Near(camera.GetDirection(), {0, 1, 0}));

    camera.SetLookAtMode(true);
    // From {0, 2, 5} the target {0, 2, 0} lies straight below, so the line of sight is parallel to
    // the up vector and their cross product is zero. The view must still hold: the target appears
    // 5 units ahead, along -z.
    camera.SetPosition({0, 2, 5});
    camera.UpdateView();
    EXPECT_TRUE(Near(camera.GetViewMatrix() * glm::vec4(0, 2, 0, 1), {0, 0, -5}));
}

TEST(VRWorldTransform, MapsTheRoomIntoTheWorld)
{
    VRWorldTransform world;
    world.SetRotation(glm::radians(90.0f));
    world.SetTranslation({1, 0, 0});
    // The turn takes {1, 0, 0} to {0, 1, 0}, and the translation is added after it.
    EXPECT_TRUE(Near(world.TransformPoint({1, 0, 0}), {1, 1, 0}));
    EXPECT_TRUE(Near(world.InverseTransformPoint({1, 1, 0}), {1, 0, 0}));
    // The offset comes first: {2, 0, 0} becomes {3, 0, 0}, the turn makes it {0, 3, 0}, and the
    // translation {1, 3, 0}.
    EXPECT_TRUE(Near(world.TransformPose(glm::mat4(1), {1, 0, 0}) * glm::vec4(2, 0, 0, 1), {1, 3, 0}));
}

TEST(VRWorldTransform, GlidesTheShortWayAndThenLetsGo)
{
    VRWorldTransform world;
    world.SetRotation(glm::radians(170.0f));
    world.MoveTo({10, 0, 0});
    world.RotateTo(glm::radians(-170.0f));
    // Halfway through, the room has moved 5 of 10 units and turned 10 of the 20 degrees across the
    // ±180 seam. Either sign is right at 180, hence the `abs` below.
    world.Update(0.05f);
    EXPECT_TRUE(Near(world.GetTranslation(), {5, 0, 0}));
    EXPECT_NEAR(std::abs(glm::degrees(world.GetRotation())), 180, 1e-3);

    // A step longer than what remains must stop exactly at the target, not overshoot.
    world.Update(0.2f);
    EXPECT_EQ(world.GetTranslation(), glm::vec3(10, 0, 0));
    EXPECT_NEAR(glm::degrees(world.GetRotation()), -170, 1e-3);

    // The glide is over, so a later Update must not pull the room back to {10, 0, 0}.
    world.SetTranslation({1, 2, 3});
    world.Update(0.01f);
    EXPECT_EQ(world.GetTranslation(), glm::vec3(1, 2, 3));
}

/// A viewer at the origin who looks along +y and flies at 2 units a second.
struct FreeFlight : testing::Test
{
    FreeFlight()
    {
        camera.SetUp({0, 0, 1});
        controller.SetCamera(&camera);
        controller.SetSpeed(2);
        controller.Subscribe(events);
    }

    void Key(KeyCode key, KeyAction action) { events.Post(OnKeyEvent{.key = key, .action = action}); }
    void Button(KeyCode button, KeyAction action) { events.Post(OnMouseButtonEvent{button, action}); }

    // A step of one second makes the distance flown equal to the velocity.
    glm::vec3 FlightOfOneSecond()
    {
        const glm::vec3 before = camera.GetPosition();
        controller.Update(1, false);
        return camera.GetPosition() - before;
    }

    // The controller is declared last, so it is destroyed before the event manager, camera and
    // room that it refers to.
    EventManager events;
    Camera camera;
    VRWorldTransform world;
    CameraFreeFlightController controller{&world};
};

TEST_F(FreeFlight, KeysMoveTheViewerWhileHeld)
{
    // Looking along +y with z up, right is +x. KEY_R stands for a key that moves nothing.
    const std::pair<KeyCode, glm::vec3> cases[] = {{KEY_W, {0, 2, 0}},     {KEY_DOWN, {0, -2, 0}}, {KEY_A, {-2, 0, 0}},
                                                   {KEY_RIGHT, {2, 0, 0}}, {KEY_Q, {0, 0, 2}},     {KEY_E, {0, 0, -2}},
                                                   {KEY_R, {0, 0, 0}}};
    for (const auto& [key, flight] : cases)
    {
        Key(key, ACTION_PRESSED);
        // A repeat must not add to the speed of a key already held.
        Key(key, ACTION_REPEATED);
        EXPECT_TRUE(Near(FlightOfOneSecond(), flight)) << key;
        Key(key, ACTION_RELEASED);
    }

    Key(KEY_W, ACTION_PRESSED);
    // Blocking has to let go of W, which is already down, as well as ignore A, pressed afterwards.
    controller.SetInputBlocked(true);
    Key(KEY_A, ACTION_PRESSED);
    EXPECT_TRUE(Near(FlightOfOneSecond(), {0, 0, 0}));
}

TEST_F(FreeFlight, JoystickHasADeadZoneAndTurnsRoomAndCameraAlike)
{
    // The first axis gives 0.5 * 2 = 1 unit to the right, 0.1 falls in the dead zone, and the
    // third axis turns by 0.5 radians. The flight still follows the direction from before the
    // turn.
    events.Post(OnJoystickMoveEvent{{0.5f, 0.1f, 0.5f, 0}});
    EXPECT_TRUE(Near(FlightOfOneSecond(), {1, 0, 0}));
    EXPECT_TRUE(Near(camera.GetDirection(), {std::sin(0.5f), std::cos(0.5f), 0}));
    EXPECT_NEAR(world.GetRotation(), -0.5f, 1e-5);
}

TEST_F(FreeFlight, LeftDragTurnsButNeverOverThePoleNorWithTheRightButtonDown)
{
    Button(MOUSE_RIGHT, ACTION_PRESSED);
    Button(MOUSE_LEFT, ACTION_PRESSED);
    // Nothing turns here, but the position is remembered: the next move is measured from {100,
    // 1000}.
    events.Post(OnMouseMoveEvent{100, 1000});
    EXPECT_TRUE(Near(camera.GetDirection(), {0, 1, 0}));

    controller.SetInputBlocked(true);
    // A release that arrives while input is blocked must not leave the button counted as held.
    Button(MOUSE_RIGHT, ACTION_RELEASED);
    controller.SetInputBlocked(false);
    Button(MOUSE_LEFT, ACTION_PRESSED);
    // 250 pixels to the right turn by 0.5 radians. At that rate the 1000 pixels upwards would be 2
    // radians, past the pole, so the tilt is left out altogether and the view stays level.
    events.Post(OnMouseMoveEvent{350, 0});
    EXPECT_TRUE(Near(camera.GetDirection(), {std::sin(0.5f), std::cos(0.5f), 0}));
    // 250 pixels to the left undo the turn, and 250 downwards tilt the view by -0.5.
    events.Post(OnMouseMoveEvent{100, 250});
    EXPECT_TRUE(Near(camera.GetDirection(), {0, std::cos(0.5f), -std::sin(0.5f)}));
}
} // namespace
