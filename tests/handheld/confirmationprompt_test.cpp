/*
 * Drives the core's prompt in a scripted headset: the fixture gives each option a callback that
 * adds a word to a shared list, and the tests press places in the room and compare that list with
 * the answers they expect. An answer hides the prompt, so a further question needs a new Show.
 * Pictures from the left eye tell whether the icons changed.
 */
#include "handheld/confirmationprompt.h"
#include "handheld/handheldtest.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
/// The head is at (0, -1.5, 1.5) and looks along +y, so the prompt stands 0.4 ahead and 0.125 below the eyes.
constexpr glm::vec3 k_centre(0, -1.1f, 1.375f);
constexpr glm::vec3 k_right(1, 0, 0);

class Prompt : public HandHeldTest
{
protected:
    Prompt()
    {
        m_prompt.SetOption1Callback([this] { m_answers.push_back("save"); });
        m_prompt.SetOption2Callback([this] { m_answers.push_back("discard"); });
        m_prompt.SetOption3Callback([this] { m_answers.push_back("show"); });
        m_prompt.SetOption1Text("Save");
        m_prompt.SetOption2Text("Discard");
        m_prompt.SetOption3Text("Show on TV");
    }

    // Both members are initialised before the constructor's body, which uses the prompt at once.
    // The list is not cleared between questions, so an expectation names every answer so far in
    // its test.
    ConfirmationPrompt& m_prompt = *GetCore().GetConfirmationPrompt();
    std::vector<std::string> m_answers;
};
} // namespace

TEST_F(Prompt, EachAnswerRunsItsCallbackAndClosesThePrompt)
{
    PressAt(Right, k_centre + 0.1f * k_right);
    EXPECT_TRUE(m_answers.empty()) << "a hidden prompt cannot be pressed";

    m_prompt.Show();
    Step();
    SeeWith(Left).Save("confirmation_prompt_two");
    PressAt(Right, k_centre + 0.1f * k_right);
    EXPECT_EQ(m_answers, std::vector<std::string>{"save"});
    EXPECT_FALSE(m_prompt.GetIsShown());

    m_prompt.Show();
    PressAt(Right, k_centre - 0.1f * k_right);
    EXPECT_EQ(m_answers, (std::vector<std::string>{"save", "discard"}));
}

TEST_F(Prompt, AThirdOptionStandsInTheMiddleForOneQuestion)
{
    // The icon alone brings in the third option, whose text and callback the fixture has set
    // already.
    m_prompt.SetOption3Icon(ZR::TextureManager::GetInstance()->GetTexture("vr_icon_microphone.pvr", true));
    m_prompt.Show();
    Step();
    SeeWith(Left).Save("confirmation_prompt_three");
    PressAt(Right, k_centre);
    EXPECT_EQ(m_answers, std::vector<std::string>{"show"});

    // The icon went with the answer: the middle is empty and the others are back at their spacing.
    m_prompt.Show();
    PressAt(Right, k_centre);
    EXPECT_TRUE(m_prompt.GetIsShown());
    PressAt(Right, k_centre - 0.1f * k_right);
    EXPECT_EQ(m_answers, (std::vector<std::string>{"show", "discard"}));
}

TEST_F(Prompt, ShowsTheCheckMarkAndTheCrossUnlessTheCallerKeepsItsIcons)
{
    m_prompt.Show();
    const Picture defaults = SeeWith(Left);
    m_prompt.SetOption1Icon(ZR::TextureManager::GetInstance()->GetTexture("vr_icon_microphone.pvr", true));
    m_prompt.Show(true);
    const Picture custom = SeeWith(Left);
    EXPECT_GT(custom.CountDifferent(defaults, 24), 50);
    // A plain Show puts the default icons back, so the picture must match the first one again.
    m_prompt.Show();
    EXPECT_EQ(SeeWith(Left).CountDifferent(defaults, 24), 0);
}
