/*
 * Tests the command manager against a scripted recogniser, without audio or threads. Phrases go in
 * through a queue in the shared log, the manager fetches them in Update and posts matching
 * commands as events, and a receiver collects these. In the other direction the log records the
 * rule set switches, the grammars and the listening state that the manager asks for.
 */
#include "inputmanager/inputmanager.h"
#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/ivoicecontroller.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "zrframework/zrevents/eventmanager.h"

#include <gtest/gtest.h>

#include <deque>

using namespace VoiceCmd;

namespace
{
/// Hears what the test puts in its queue, and keeps what it was asked to do.
class ScriptedRecogniser : public IVoiceController
{
public:
    // Kept outside the recogniser because the manager takes ownership of that object, while the
    // test still has to fill the queue and read the records.
    struct Log
    {
        std::vector<int> switches;
        std::vector<std::string> grammars;
        std::deque<std::string> phrases;
        bool listening = false;
    };

    explicit ScriptedRecogniser(Log& log) : m_log(log) {}

    void GetNextPhrase(std::string& phrase) override
    {
        // Each call hands out one phrase at most and leaves an empty string when the queue has run
        // dry.
        phrase.clear();
        if (!m_log.phrases.empty())
        {
            phrase = m_log.phrases.front();
            m_log.phrases.pop_front();
        }
    }
    void StartListening() override { m_log.listening = true; }
    void StopListening() override { m_log.listening = false; }
    bool IsListening() const override { return m_log.listening; }
    void Start() override {}
    void Stop() override {}
    bool SwitchState(int ruleSet) override
    {
        // Recorded before the answer is given, so refused switches show up in the log too.
        m_log.switches.push_back(ruleSet);
        return ruleSet != k_refusedRuleSet;
    }
    bool SetGrammarRule(int, std::shared_ptr<NamedGrammar> grammar) override
    {
        // An empty grammar is refused without being recorded, so the log lists accepted grammars
        // only.
        if (grammar->IsEmpty())
            return false;
        m_log.grammars.push_back(grammar->ToJsgfRule(true));
        return true;
    }

    static constexpr int k_refusedRuleSet = 7;

private:
    Log& m_log;
};

class Commands : public ZR::EventReceiver<VoiceCommandEvent>
{
public:
    void EventReceiver_OnEvent(const VoiceCommandEvent& event) override { received.push_back(event); }
    std::vector<VoiceCommandEvent> received;
};

class VoiceCommands : public testing::Test
{
protected:
    VoiceCommands()
    {
        m_manager.SetVoiceController(std::make_unique<ScriptedRecogniser>(m_log));
        // Installing the controller may already cause switches; they are dropped so that a test
        // sees only its own.
        m_log.switches.clear();
        m_events.Subscribe<VoiceCommandEvent>(&m_commands);
    }

    /// Frames of 100 ms.
    void Hold(int frames)
    {
        // No key is pressed here, so phrases are fetched and posted even while nothing has asked
        // the recogniser to listen.
        for (int frame = 0; frame < frames; ++frame)
            m_manager.Update(0.1f, &m_events);
    }

    // Declared before the manager and therefore destroyed after it, because the recogniser owned
    // by the manager holds a reference to this log.
    ScriptedRecogniser::Log m_log;
    VoiceCommandManager m_manager;
    ZR::EventManager m_events;
    Commands m_commands;
};

} // namespace

TEST_F(VoiceCommands, ListensOnlyOnceTheKeyHasBeenHeldForMoreThanHalfASecond)
{
    InputManager input;
    m_manager.RegisterPushToTalkKey(&input);
    input.EventReceiver_OnEvent(ZR::BasicEvents::OnKeyEvent{ZR::KEY_U, 0, ZR::ACTION_PRESSED});

    // 0.25 is exact in binary, so the two updates add up to precisely 0.5 seconds, and the next
    // millisecond is what crosses the limit.
    m_manager.Update(0.25f, &m_events);
    m_manager.Update(0.25f, &m_events);
    EXPECT_FALSE(m_log.listening) << "exactly 500 ms";
    m_manager.Update(0.001f, &m_events);
    EXPECT_TRUE(m_log.listening);

    input.EventReceiver_OnEvent(ZR::BasicEvents::OnKeyEvent{ZR::KEY_U, 0, ZR::ACTION_RELEASED});
    m_manager.Update(0.01f, &m_events);
    EXPECT_FALSE(m_log.listening);

    // Holding again starts the count afresh.
    input.EventReceiver_OnEvent(ZR::BasicEvents::OnKeyEvent{ZR::KEY_U, 0, ZR::ACTION_PRESSED});
    // If the earlier 0.501 seconds still counted, 0.4 more would be well past the limit and
    // listening would begin.
    m_manager.Update(0.4f, &m_events);
    EXPECT_FALSE(m_log.listening);
}

TEST_F(VoiceCommands, PostsTheLowestCommandThatMatchesTheWholePhrase)
{
    m_manager.SetPhrasePattern(5, "(annotation|room)");
    m_manager.SetPhrasePattern(9, "(room)");
    // "room" fits patterns 5 and 9, and 5 wins. "the room" contains a match but is not one as a
    // whole, and the empty phrase matches nothing, so five phrases give three events.
    m_log.phrases = {"room", "show confocal", "the room", "", "green"};
    Hold(5);

    ASSERT_EQ(m_commands.received.size(), 3u);
    EXPECT_EQ(m_commands.received[0].commandId, 5);
    // The first entry is the whole phrase and the rest are the pattern's groups, which is why a
    // pattern with a single group around everything yields the word twice.
    EXPECT_EQ(m_commands.received[0].words, (std::vector<std::string>{"room", "room"}));
    EXPECT_EQ(m_commands.received[1].commandId, 1);
    EXPECT_EQ(m_commands.received[1].words, (std::vector<std::string>{"show confocal", "show", "confocal"}));
    EXPECT_EQ(m_commands.received[2].commandId, 2);
    EXPECT_EQ(m_commands.received[2].words, (std::vector<std::string>{"green", "green"}));
}

TEST_F(VoiceCommands, TheRuleSetStackNeverLosesTheDefaultCommands)
{
    // Only the default set is on the stack, so there is nothing to pop and no switch is requested.
    m_manager.PopRuleSet();
    EXPECT_TRUE(m_log.switches.empty());

    m_manager.PushRuleSet(MainMenuFilter);
    m_manager.PushRuleSet(ScriptedRecogniser::k_refusedRuleSet);
    m_manager.PushRuleSet(DenseVoxelViewer);
    m_manager.ResetRuleSets();
    // The first three entries are the pushes. The reset then unwinds one level at a time,
    // switching to each set that comes to the top; the refused set was kept on the stack and is
    // therefore tried again on the way down to the default.
    EXPECT_EQ(m_log.switches,
              (std::vector<int>{MainMenuFilter, ScriptedRecogniser::k_refusedRuleSet, DenseVoxelViewer,
                                ScriptedRecogniser::k_refusedRuleSet, MainMenuFilter, DefaultCommands}));
    m_log.switches.clear();
    m_manager.PopRuleSet();
    EXPECT_TRUE(m_log.switches.empty());
}

TEST_F(VoiceCommands, AGrammarHoldsTheRulesWhoseOwnersLive)
{
    auto rooms = std::make_shared<GrammarRule>(GrammarRule::Alternatives, false);
    auto colours = std::make_shared<GrammarRule>(GrammarRule::Alternatives, false);
    m_manager.GetRuleSets()->AddRule(DenseVoxelViewer, rooms);
    m_manager.GetRuleSets()->AddRule(DenseVoxelViewer, colours);
    // Setting words applies the grammar at once. The colours have no words yet, so the first
    // recorded grammar holds the rooms alone and the second holds both.
    m_manager.SetRuleWords(DenseVoxelViewer, *rooms, 5, {"annotation", "room"});
    m_manager.SetRuleWords(DenseVoxelViewer, *colours, 2, {"red", "light blue"});

    // Dropping the test's pointer is enough to take the rule out of the next grammar, so the
    // registry does not keep rules alive; whoever adds a rule has to hold on to it.
    colours.reset();
    EXPECT_TRUE(m_manager.ApplyRuleSetGrammar(DenseVoxelViewer));
    rooms.reset();
    EXPECT_FALSE(m_manager.ApplyRuleSetGrammar(DenseVoxelViewer)) << "no rule is left";

    // Three grammars for four attempts: two from setting words, one after the colours went, and
    // none from the last, which was empty.
    EXPECT_EQ(m_log.grammars, (std::vector<std::string>{
                                  "public <DenseVoxelViewer> = (((annotation|room)))",
                                  "public <DenseVoxelViewer> = (((annotation|room))|((red|light blue)))",
                                  "public <DenseVoxelViewer> = (((annotation|room)))",
                              }));
    EXPECT_EQ(GetRuleSetName(RuleSetCount), "");

    // The colour rule is gone by now, yet its phrase still gives command 2: phrase patterns do not
    // end with the rule.
    m_log.phrases = {"light blue"};
    Hold(1);
    ASSERT_EQ(m_commands.received.size(), 1u);
    EXPECT_EQ(m_commands.received[0].commandId, 2);
}
