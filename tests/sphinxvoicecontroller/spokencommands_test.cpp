/*
 * Drives the whole application by voice, from a held key and synthesised audio to the change in
 * the room. The fixture replaces the application's voice controller with one that reads from a
 * source the test feeds. Application frames are stepped while real time passes, because the
 * recogniser depends on both.
 */
#include "menustates/menustatemachine.h"
#include "room/roommanager.h"
#include "sphinxvoicecontroller/samplesource.h"
#include "sphinxvoicecontroller/speech.h"
#include "sphinxvoicecontroller/sphinxvoicecontroller.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "support/application/volumetest.h"
#include "zrframework/zrevents/keycodes.h"

#include <chrono>
#include <thread>

namespace
{
/// The application with its recogniser listening to what the test says.
class SpokenCommands : public VolumeTest
{
protected:
    SpokenCommands()
    {
        auto source = std::make_unique<FedSampleSource>();
        m_microphone = source.get();
        GetCore().GetVoiceCommandManager()->SetVoiceController(
            std::make_unique<SphinxVoiceController>(std::move(source)));
    }

    /// Holds push-to-talk while the words are said, as a user does, and lets go once the condition holds.
    bool SayUntil(const std::string& words, const std::function<bool()>& condition)
    {
        App().OnKeyPressed({ZR::KEY_U, 0, ZR::ACTION_PRESSED});
        // Listening begins only after the key has been held for more than half a second, so these
        // steps have to pass before the words are fed.
        Step(40);
        m_microphone->Feed(Speak(words));
        const bool held = StepUntil([&] {
            // The recogniser reads no more often than every 20 ms of real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            return condition();
        });
        // The key is released whether or not the condition was met, so that a following call
        // starts with a fresh press.
        App().OnKeyPressed({ZR::KEY_U, 0, ZR::ACTION_RELEASED});
        Step();
        return held;
    }

    FedSampleSource* m_microphone;
};
} // namespace

TEST_F(SpokenCommands, SayingRoomTogglesTheRoom)
{
    ASSERT_TRUE(App().OpenProjectByPath(TestVolume{}.Write().string()));
    // The project root has to be reached first, since the word is no command without an open
    // volume.
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetMenuStateMachine()->IsAtProjectRoot(); }));
    RoomManager& room = *GetCore().GetRoom();
    const bool shown = room.GetRoomVisibilityState();

    // Both calls compare with the state at the start, so the test works whether the room was shown
    // or hidden; the second proves that the word toggles and does not merely set.
    EXPECT_TRUE(SayUntil("room", [&] { return room.GetRoomVisibilityState() != shown; }));
    EXPECT_TRUE(SayUntil("room", [&] { return room.GetRoomVisibilityState() == shown; }));
}

TEST_F(SpokenCommands, WithoutAnOpenVolumeRoomIsNoCommand)
{
    RoomManager& room = *GetCore().GetRoom();
    const bool shown = room.GetRoomVisibilityState();
    App().OnKeyPressed({ZR::KEY_U, 0, ZR::ACTION_PRESSED});
    Step(40);
    m_microphone->Feed(Speak("room"));
    // There is no change to wait for here, so the loop runs until the audio is used up, or for 80
    // frames at most.
    for (int frame = 0; frame < 80 && m_microphone->GetPendingCount() > 0; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Step();
    }
    // Further frames give a phrase recognised at the very end time to act, if it were going to.
    Step(20);
    // Shows that the speech was really read; otherwise an unchanged room could simply mean that
    // nobody listened.
    EXPECT_EQ(m_microphone->GetPendingCount(), 0u);
    EXPECT_EQ(room.GetRoomVisibilityState(), shown);
}
