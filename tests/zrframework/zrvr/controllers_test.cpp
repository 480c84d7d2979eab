/*
 * Tests controller poses and the desktop device that takes the place of a headset. A controller
 * blends each new pose with its previous one by a smoothing setting, and the pointer is derived
 * from the resulting pose. The device is driven in the order init, screen sizes, then queries, and
 * events go to a mock listener. Smoothing and multisampling are global configuration, so the
 * fixtures put them back after each test.
 */
#include "configsettings/configmanager.h"
#include "support/graphics/gltest.h"
#include "zrframework/zrvr/nullvr.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

using namespace ZR::VR;
using testing::IsEmpty;

namespace
{
class ControllerTest : public GLTest
{
protected:
    ~ControllerTest() override { ConfigManager::SetFloatVariable("controllerSmoothing", 1); }

    static void Smooth(float smoothing) { ConfigManager::SetFloatVariable("controllerSmoothing", smoothing); }
};

glm::mat4 TurnAboutZ(float degrees) { return glm::rotate(glm::mat4(1), glm::radians(degrees), {0, 0, 1}); }

// Reads the angle from where the x axis ends up. This holds only for turns about z, and the result
// lies between -180 and 180.
float AngleAboutZ(const glm::mat4& orientation) { return glm::degrees(std::atan2(orientation[0].y, orientation[0].x)); }

TEST_F(ControllerTest, EachPoseAfterTheFirstCoversItsShareOfTheWay)
{
    // Smoothing 4 covers a quarter of the way: z goes from 0.5 to 0.5 + 1.5 / 4 = 0.875, and the
    // angle from -30 to -30 + 110 / 4 = -2.5.
    const struct
    {
        float smoothing;
        glm::vec3 secondPosition;
        float secondAngle;
    } cases[] = {{1, {4, 0, 2}, 80},
                 {4, {1, 0, 0.875f}, -2.5f},
                 // Less than none would overshoot, and 0 would divide by zero.
                 {0.5f, {4, 0, 2}, 80},
                 {0, {4, 0, 2}, 80}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.smoothing);
        Smooth(test.smoothing);
        // A new controller is needed in each round, because only its first pose skips the
        // smoothing.
        IController hand("hand", 1);
        hand.SetPosition({0, 0, 0.5f});
        hand.SetTransform(TurnAboutZ(-30));
        EXPECT_EQ(hand.position, glm::vec3(0, 0, 0.5f)) << "The first pose is taken whole";
        EXPECT_NEAR(AngleAboutZ(hand.transform), -30, 1e-4f);

        hand.SetPosition({4, 0, 2});
        hand.SetTransform(TurnAboutZ(80));
        EXPECT_LT(glm::distance(hand.position, test.secondPosition), 1e-5f);
        EXPECT_NEAR(AngleAboutZ(hand.transform), test.secondAngle, 1e-3f);
        // Blending must leave a pure rotation, with no translation in the last column.
        EXPECT_EQ(hand.transform[3], glm::vec4(0, 0, 0, 1));
    }
}

TEST_F(ControllerTest, TheShorterArcIsTaken)
{
    Smooth(2);
    IController hand;
    hand.SetTransform(TurnAboutZ(170));
    hand.SetTransform(TurnAboutZ(-170));
    // Half of the 20 degrees across the back ends at 180, while the long way round would end at 0.
    // The sign is dropped because 180 and -180 are the same direction.
    EXPECT_NEAR(std::abs(AngleAboutZ(hand.transform)), 180, 1e-3f);
}

TEST_F(ControllerTest, ThePointerTiltsDownAndStartsAtTheTip)
{
    // Just one pose is set, so the smoothing setting has no influence on the numbers below.
    IController hand;
    hand.SetPosition({1, 2, 3});
    hand.SetTransform(TurnAboutZ(90));

    const glm::mat4 pointer = hand.GetPointerTransform();
    EXPECT_EQ(pointer[3], glm::vec4(0)) << "A product with it keeps only the rotation";
    // The tilt turns y towards -z by 30 degrees; after the turn about z, y is world -x.
    EXPECT_LT(glm::distance(glm::vec3(pointer[1]), {-0.8660254f, 0, -0.5f}), 1e-5f);
    // Worked by hand: the tilt of (0, -0.038041361, 0.070376515), then y to -x.
    EXPECT_LT(glm::distance(hand.GetPointerPosition(), {1 - 0.0022434726f, 2, 3 + 0.0799685300f}), 1e-6f);
}

TEST_F(ControllerTest, AFakeHandTakesItsPoseUnsmoothedAndHasNoInput)
{
    // With this setting a smoothed hand would reach only 1.1 and 13 degrees, a tenth of the way.
    Smooth(10);
    FakeController mouse("left", 2);
    mouse.SetPosition({1, 1, 1});
    mouse.SetPosition({2, 2, 2});
    mouse.SetTransform(TurnAboutZ(10));
    mouse.SetTransform(TurnAboutZ(40));
    EXPECT_EQ(mouse.position, glm::vec3(2));
    EXPECT_NEAR(AngleAboutZ(mouse.transform), 40, 1e-4f);
    EXPECT_EQ(mouse.GetType(), DeviceType::Controller);
    EXPECT_EQ(mouse.GetAxes(), std::vector<glm::vec2>(2, glm::vec2(0)));
    EXPECT_EQ(mouse.GetButtons(), std::vector<int>(5, 0));
}

// A plain mock only warns about calls without an expectation. Once a test sets one for a method,
// surplus calls to that method fail.
struct MockListener : IControllerListener
{
    MOCK_METHOD(void, OnPress, (IControllerPtr, IControllerPtr, IController::Button), (override));
    MOCK_METHOD(void, OnUnpress, (IControllerPtr, IControllerPtr, IController::Button), (override));
    MOCK_METHOD(void, OnTouch, (IControllerPtr, IControllerPtr, IController::Button), (override));
    MOCK_METHOD(void, OnUntouch, (IControllerPtr, IControllerPtr, IController::Button), (override));
    MOCK_METHOD(void, OnControllersChanged, (std::vector<IControllerPtr>&, IControllerPtr, IControllerPtr), (override));
};

class DesktopDeviceTest : public GLTest
{
protected:
    ~DesktopDeviceTest() override { ConfigManager::SetBoolVariable("MSAA", false); }

    // OpenGL reports 0 samples for an ordinary texture, so any positive count means multisampling.
    static bool IsMultisample(GLuint texture)
    {
        GLint samples = 0;
        glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_SAMPLES, &samples);
        return samples > 0;
    }
};

TEST_F(DesktopDeviceTest, ItReportsNoControllersOnceAfterEachInit)
{
    NullVR device;
    MockListener listener;
    // One call is expected for each of the two Init() rounds. The second ProcessEvents() in a
    // round must stay silent, or the count would be exceeded.
    EXPECT_CALL(listener, OnControllersChanged(IsEmpty(), testing::IsNull(), testing::IsNull())).Times(2);
    for (int round = 0; round < 2; ++round)
    {
        device.Init(64, 32);
        device.ProcessEvents(listener);
        device.ProcessEvents(listener);
    }
    EXPECT_THAT(device.GetControllers(), IsEmpty());
}

TEST_F(DesktopDeviceTest, ItsOneEyeIsTheWindowWithAFixedVerticalFieldOfView)
{
    NullVR device;
    device.Init(0, 0);
    // The eye takes its size from the first pair, not the second. At 300 by 150 the picture is
    // twice as wide as high, so the tangents to the sides are twice those up and down.
    device.SetScreenBufferSizes({300, 150, 600, 300});
    EyeParameters eye;
    device.GetEyeParameters(0, eye);

    EXPECT_EQ(device.GetEyeCount(), 1);
    EXPECT_EQ(eye.size, glm::ivec2(300, 150));
    EXPECT_EQ(eye.rotation, glm::mat4(1));
    EXPECT_EQ(eye.position, glm::vec3(0));
    EXPECT_FLOAT_EQ(eye.tanUp, 0.83849674f);
    EXPECT_FLOAT_EQ(eye.tanDown, 0.83849674f);
    EXPECT_FLOAT_EQ(eye.tanLeft, 2 * 0.83849674f);
    EXPECT_FLOAT_EQ(eye.tanRight, 2 * 0.83849674f);
    EXPECT_EQ(device.GetHeadPosition(), glm::vec3(0));
    EXPECT_EQ(device.GetTrackingSpace(), TrackingSpace::Seated);
    EXPECT_EQ(device.GetHeadsetType(), HeadsetType::Other);
}

TEST_F(DesktopDeviceTest, ItsTargetIsMadeOnDemandAndFollowsTheMultisampleSetting)
{
    NullVR device;
    device.Init(0, 0);
    device.SetScreenBufferSizes({64, 32, 64, 32});
    const GLuint depth = device.GetEyeDepthTexture(0);
    ASSERT_TRUE(glIsTexture(depth)) << "Asked before any target was made";
    EXPECT_FALSE(IsMultisample(depth));

    // The setting and the existing target may differ for a while: the device reports the new value
    // immediately, but the texture is replaced only by UpdateMultisampling().
    ConfigManager::SetBoolVariable("MSAA", true);
    EXPECT_TRUE(device.IsMultisampled()) << "At once";
    EXPECT_FALSE(IsMultisample(device.GetEyeDepthTexture(0))) << "Until the next update";
    device.UpdateMultisampling();
    EXPECT_TRUE(IsMultisample(device.GetEyeDepthTexture(0)));

    // A new size has to replace the target without losing its multisampling. The texture is asked
    // for again, since the earlier name may no longer be the current one.
    device.SetScreenBufferSizes({40, 20, 40, 20});
    GLint width = 0;
    glGetTextureLevelParameteriv(device.GetEyeDepthTexture(0), 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 40);
    EXPECT_TRUE(IsMultisample(device.GetEyeDepthTexture(0)));
}
} // namespace
