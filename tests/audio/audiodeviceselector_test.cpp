/*
 * Checks how an AudioDeviceSelector lists, opens and switches devices, first with no sound system
 * and then with a simulated one. The SoundSystem has to be built before the selector, because it
 * works through environment variables and files that the sound libraries read. Captured samples
 * are compared with those the simulated microphone was given.
 */
#include "audio/audiodeviceselector.h"
#include "audio/soundsystem.h"
#include "configsettings/configmanager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gmock/gmock.h>

#include <thread>

using testing::Contains;

namespace
{
/// Waits until the microphone holds a buffer's worth and reads it.
std::vector<int16_t> Capture(ALCdevice* device, size_t count)
{
    ALCint waiting = 0;
    // Gives up after 200 waits of 5 ms, about a second. The result then stays all zeros, so a
    // silent device fails the comparison instead of blocking the test.
    for (int attempt = 0; attempt < 200 && size_t(waiting) < count; ++attempt)
    {
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<int16_t> samples(count);
    if (size_t(waiting) >= count)
        alcCaptureSamples(device, samples.data(), ALCsizei(count));
    return samples;
}

TEST(AudioDeviceSelector, WithoutASoundSystemEverythingIsEmptyAndHarmless)
{
    ConfigManager::SetPersistent(false);
    // Set before the selector is built, so that its construction already meets a configured name
    // that no device has.
    ConfigManager::SetStringVariable("defaultAudioInput", "Missing Microphone");
    AudioDeviceSelector selector;
    EXPECT_EQ(selector.GetCurrentOutputContext(), nullptr);
    EXPECT_EQ(selector.GetCurrentInputDevice(), nullptr);
    // The sound library may still list ALSA's default, which cannot be opened.
    for (const std::string& name : selector.GetAvailableInputDeviceNames())
        EXPECT_FALSE(selector.SetInputDevice(name)) << name;
    for (const std::string& name : selector.GetAvailableOutputDeviceNames())
        EXPECT_FALSE(selector.SetOutputDevice(name)) << name;
    EXPECT_EQ(selector.GetCurrentInputDeviceName(), "");
    EXPECT_EQ(selector.GetCurrentOutputDeviceName(), "");
    EXPECT_FALSE(selector.SetInputDevice("Missing Microphone"));
    EXPECT_FALSE(selector.SetOutputDevice("Missing Speakers"));
    EXPECT_FALSE(selector.GetIsContextDirty());
}

TEST(AudioDeviceSelector, ListsTheDevicesAndCapturesTheMicrophonesSamplesExactly)
{
    const std::vector<int16_t> voice = SoundSystem::Sine(330, 2.0);
    SoundSystem sound(voice);
    ConfigManager::SetPersistent(false);
    AudioDeviceSelector selector;

    EXPECT_THAT(selector.GetAvailableInputDeviceNames(), Contains("ALSA Default"));
    EXPECT_THAT(selector.GetAvailableOutputDeviceNames(), Contains("Wave File Writer"));
    EXPECT_EQ(selector.GetCurrentOutputDeviceName(), "Wave File Writer");
    ASSERT_NE(selector.GetCurrentInputDevice(), nullptr);
    alcCaptureStart(selector.GetCurrentInputDevice());
    // Equality from the very first sample shows that nothing is lost, resampled or scaled on the
    // way; the 2 s of voice are 24,000 samples, far more than the 1,354 read.
    EXPECT_EQ(Capture(selector.GetCurrentInputDevice(), 1354), std::vector(voice.begin(), voice.begin() + 1354));
}

TEST(AudioDeviceSelector, ABadInputNameKeepsTheMicrophoneRunning)
{
    SoundSystem sound(SoundSystem::Sine(330, 2.0));
    ConfigManager::SetPersistent(false);
    AudioDeviceSelector selector;
    const std::string before = selector.GetCurrentInputDeviceName();
    ASSERT_EQ(before, "ALSA Default");

    EXPECT_FALSE(selector.SetInputDevice("No Such Microphone"));
    EXPECT_EQ(selector.GetCurrentInputDeviceName(), before);
    ASSERT_NE(selector.GetCurrentInputDevice(), nullptr);
    // Nothing here calls alcCaptureStart, so samples can arrive only if the selector itself keeps
    // the device capturing. One sample other than zero is enough, as a sine starts at zero and a
    // timeout yields zeros only.
    EXPECT_THAT(Capture(selector.GetCurrentInputDevice(), 1354), Contains(testing::Ne(0))) << "it is started";
}

TEST(AudioDeviceSelector, EveryOutputChoiceReplacesTheContext)
{
    SoundSystem sound(SoundSystem::Sine(330, 1.0));
    ConfigManager::SetPersistent(false);
    AudioDeviceSelector selector;
    ALCcontext* first = selector.GetCurrentOutputContext();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(selector.GetIsContextDirty());

    EXPECT_FALSE(selector.SetOutputDevice("No Such Speakers"));
    // A refused name must leave the old context in use and must not ask anyone to rebuild their
    // sources.
    EXPECT_EQ(selector.GetCurrentOutputContext(), first);
    EXPECT_FALSE(selector.GetIsContextDirty());

    EXPECT_TRUE(selector.SetOutputDevice("Wave File Writer"));
    EXPECT_TRUE(selector.GetIsContextDirty()) << "even for the same device";
    // The new context must also be the current one. It is not compared with `first`, because a new
    // context may get the address of the old one.
    EXPECT_EQ(alcGetCurrentContext(), selector.GetCurrentOutputContext());
}
} // namespace
