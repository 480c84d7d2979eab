/*
 * Runs the real recogniser on synthesised speech and checks how it behaves with and without a
 * sample source. A test gives the controller a grammar, switches to that rule set, starts the
 * worker and feeds audio, then polls for phrases. The worker runs in real time, so the polling
 * sleeps between calls instead of just counting frames.
 */
#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/rulesetregistry.h"
#include "sphinxvoicecontroller/samplesource.h"
#include "sphinxvoicecontroller/speech.h"
#include "sphinxvoicecontroller/sphinxvoicecontroller.h"
#include "zrframework/profilerlog.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace VoiceCmd;

namespace
{
// Nests the words in a rule of their own below the top rule and names the grammar after the rule
// set, so that it can be passed to SetGrammarRule for the same number.
std::shared_ptr<NamedGrammar> Choice(int ruleSet, std::vector<std::string> words)
{
    auto choice = std::make_shared<GrammarRule>(GrammarRule::Alternatives, true);
    for (const std::string& word : words)
        choice->AddWord(word);
    auto rule = std::make_shared<GrammarRule>(GrammarRule::Alternatives, false);
    rule->AddChild(choice);
    return std::make_shared<NamedGrammar>(GetRuleSetName(ruleSet), rule);
}

class SpeechRecogniser : public testing::Test
{
protected:
    SpeechRecogniser()
    {
        auto source = std::make_unique<FedSampleSource>();
        // The raw pointer is taken before ownership moves to the controller, and is valid only as
        // long as the controller keeps the source.
        m_source = source.get();
        m_controller = std::make_unique<SphinxVoiceController>(std::move(source));
    }
    ~SpeechRecogniser() override { m_controller->Stop(); }

    /// Paces the worker as the frame loop does, until a phrase comes or the audio has long been used up.
    std::string NextPhrase()
    {
        std::string phrase;
        // 400 frames of 25 ms give a phrase at least ten seconds to arrive. After that the result
        // is empty, which fails the caller's comparison.
        for (int frame = 0; frame < 400 && phrase.empty(); ++frame)
            phrase = NextFrame();
        return phrase;
    }

    std::string NextFrame()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::string phrase;
        m_controller->GetNextPhrase(phrase);
        return phrase;
    }

    FedSampleSource* m_source;
    std::unique_ptr<SphinxVoiceController> m_controller;
};
} // namespace

TEST_F(SpeechRecogniser, HearsTheWordsOfTheCurrentRuleSet)
{
    ASSERT_TRUE(m_controller->IsInitialised());
    ASSERT_TRUE(m_controller->SetGrammarRule(DenseVoxelViewer, Choice(DenseVoxelViewer, {"annotation", "room"})));
    ASSERT_TRUE(m_controller->SwitchState(DenseVoxelViewer));
    m_controller->Start();
    m_controller->StartListening();

    for (const std::string word : {"room", "annotation"})
    {
        m_source->Feed(Speak(word));
        EXPECT_EQ(NextPhrase(), word);
    }
}

TEST_F(SpeechRecogniser, HearsWhatWasSaidInTheSecondBeforeListeningBegan)
{
    ASSERT_TRUE(m_controller->SetGrammarRule(DenseVoxelViewer, Choice(DenseVoxelViewer, {"annotation", "room"})));
    ASSERT_TRUE(m_controller->SwitchState(DenseVoxelViewer));
    m_controller->Start();

    // The short silence matters: with the default of one second after the word, the word itself
    // would lie further back than the second that is under test.
    m_source->Feed(Speak("room", 0.1f));
    for (int frame = 0; frame < 400 && m_source->GetPendingCount() > 0; ++frame)
        EXPECT_EQ(NextFrame(), "");
    // All audio has to be consumed before listening begins, otherwise the phrase could come from
    // samples read afterwards and the test would prove nothing about earlier speech.
    ASSERT_EQ(m_source->GetPendingCount(), 0u);

    m_controller->StartListening();
    EXPECT_EQ(NextPhrase(), "room");
}

TEST_F(SpeechRecogniser, AFailedSwitchStopsRecognitionButAnEmptyGrammarDoesNot)
{
    m_controller->Start();
    // A grammar whose only word is empty is refused, but the running worker is left alone.
    EXPECT_FALSE(m_controller->SetGrammarRule(DenseVoxelViewer, Choice(DenseVoxelViewer, {""})));
    EXPECT_TRUE(m_controller->HasWorker());

    EXPECT_TRUE(m_controller->SwitchState(MainMenuFilter)) << "every rule set has a search from the start";
    EXPECT_TRUE(m_controller->HasWorker());
    // RuleSetCount is no rule set, so the switch fails and takes the worker down. The later
    // successful switch does not bring it back; that needs another Start.
    EXPECT_FALSE(m_controller->SwitchState(RuleSetCount));
    EXPECT_FALSE(m_controller->HasWorker());
    EXPECT_TRUE(m_controller->SwitchState(DefaultCommands));
    EXPECT_FALSE(m_controller->HasWorker()) << "a worker that was not running stays off";
}

TEST(Microphone, TheAudioSystemWritesNothingToTheStandardError)
{
    testing::internal::CaptureStderr();
    // The test passes with or without a microphone: standard error has to stay empty either way,
    // and without one the log has to say so.
    const bool found = OpenMicrophone() != nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (!found)
    {
        EXPECT_THAT(ProfilerLog::GetInstance().GetText(),
                    testing::HasSubstr("I: No microphone: voice commands are off.\n"));
    }
}

TEST(SpeechRecogniserWithoutMicrophone, StaysUninitialisedAndNeverStartsItsWorker)
{
    // The log is shared by the whole process, so it is cleared to make sure that the messages
    // found below were written by this test.
    ProfilerLogClear();
    SphinxVoiceController controller(OpenMicrophone("no such capture device"));
    EXPECT_FALSE(controller.IsInitialised());
    controller.Start();
    EXPECT_FALSE(controller.HasWorker());
    EXPECT_FALSE(controller.SwitchState(DefaultCommands));
    // Filled in advance to show that GetNextPhrase clears the string even when there is no
    // recogniser.
    std::string phrase = "stale";
    controller.GetNextPhrase(phrase);
    EXPECT_EQ(phrase, "");

    const std::string log = ProfilerLog::GetInstance().GetText();
    EXPECT_THAT(log, testing::HasSubstr("I: No microphone: voice commands are off.\n"));
    EXPECT_THAT(log, testing::HasSubstr("W: @Sphinx.SwitchState: Sphinx had not been initialized!\n"));
    controller.Stop();
}
