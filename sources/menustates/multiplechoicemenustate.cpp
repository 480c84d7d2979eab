/*
 * Shows a question and its lettered options as rows of a scroll window, in two stages. SetQuestion
 * clones the rows from templates and keeps the texts; Update then wraps the texts and stacks the
 * rows by their real heights, once the list's size differs from the remembered one. Both stages
 * rely on the same order of children: the question first, then the options as they stand in
 * m_options.
 */
#include "menustates/multiplechoicemenustate.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
constexpr float k_rowPitch = 85;
constexpr float k_firstRowTop = 10;
constexpr float k_rowGap = 20;
constexpr float k_lineRowHeight = 65;
constexpr float k_extraLineHeight = 30;
/// What the wrap leaves beside an option's text for its letter.
constexpr float k_letterWidth = 50;
constexpr const char* k_fontStyle = "Medium";
constexpr std::string_view k_lineBreak = "<n>";

/// The remembered size of the list, which every question menu compares with its own.
glm::vec2 s_listSize(0);

/// Counts the line breaks from the left, a break that directly follows another one not counted.
int CountLineBreaks(const std::string& text)
{
    int count = 0;
    for (size_t at = text.find(k_lineBreak); at != std::string::npos; at = text.find(k_lineBreak, at + 4))
        ++count;
    return count;
}

void AnchorRow(GUIActor& row, float top)
{
    // The template's own anchors are removed first, so that the row spans the list from left to
    // right and only its top varies.
    row.ClearParameters();
    row.AddParameter(GUIAnchorKind::Left, GUIAnchorUnit::Absolute, 0);
    row.AddParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, top);
    row.AddParameter(GUIAnchorKind::Right, GUIAnchorUnit::Absolute, 0);
}

void SetHeight(GUIActor* actor, float height)
{
    if (actor)
        actor->SetParameter(GUIAnchorKind::Height, GUIAnchorUnit::Points, height);
}

// Options count from zero, so option 2 is lettered C.
std::string Letter(size_t option) { return std::string("<b>") + char('A' + option) + "</b>"; }
} // namespace

// The templates are loaded once and cloned for each row, so a new question loads no file.
MultipleChoiceMenuState::MultipleChoiceMenuState(MenuStateMachine* machine)
    : MenuState(machine),
      m_optionTemplate(GUILoader::GetInstance().LoadDOC("MultipleChoiceItemTemplate.xml")),
      m_questionTemplate(GUILoader::GetInstance().LoadDOC("MultipleChoiceQuestionItemTemplate.xml"))
{
}

MultipleChoiceMenuState::~MultipleChoiceMenuState() = default;

void MultipleChoiceMenuState::Load()
{
    if (!LoadLayout("MultipleChoiceMenu.xml"))
        return;
    RegisterEvent("multiple_choice_action", [this](const GUIAction& action) {
        // The callback may be unset, in which case a press has no effect.
        if (m_answerCallback)
            m_answerCallback(action.argument);
    });
}

void MultipleChoiceMenuState::SetQuestion(std::vector<std::string> options, std::string question)
{
    m_options = std::move(options);
    m_question = std::move(question);
    // The list exists only once the layout is loaded. Before that the texts are kept, but no rows
    // are built.
    auto* list = m_widgets ? m_widgets->FindActor<ScrollWindow>("ScrollList") : nullptr;
    if (!list || !m_optionTemplate || !m_questionTemplate)
        return;
    list->DeleteChildren();

    AnchorRow(*list->AddChild(m_questionTemplate->CloneTree()), 0);
    for (size_t i = 0; i < m_options.size(); ++i)
    {
        GUIActor& row = *list->AddChild(m_optionTemplate->CloneTree());
        // An even spacing to begin with: the question is at 0, the first option at 85 and the
        // second at 170. LayoutRow replaces these offsets.
        AnchorRow(row, k_rowPitch * float(i + 1));
        if (auto* letter = row.FindActor<Label>("ThumbnailText"))
            letter->SetText(Letter(i));
        // The button carries the option's unwrapped text, which is what the callback receives.
        if (GUIActor* button = row.FindActor("MultipleChoiceItem"))
            button->SetArgument(m_options[i]);
    }
    // The question counts as a row too, so three options make a length of 340.
    list->SetInternalLength(k_rowPitch * float(m_options.size() + 1));
    list->SetSnapInterval(k_rowPitch);
    SubscribeWidgets();
}

void MultipleChoiceMenuState::Update(float, ZR::Camera*)
{
    auto* list = m_widgets ? m_widgets->FindActor<ScrollWindow>("ScrollList") : nullptr;
    if (!list || list->GetHalfSize() == s_listSize)
        return;
    // Remembered before the rows are laid out, so that the work is not repeated each frame while
    // the size stays the same.
    s_listSize = list->GetHalfSize();

    float top = k_firstRowTop;
    const int rows = list->GetChildCount();
    for (int index = 0; index < rows; ++index)
    {
        // Each row returns where the next one starts, so the rows must be laid out from top to
        // bottom.
        top = LayoutRow(*list->GetChild(index), index, top);
        list->SetInternalLength(top);
        // Rows differ in height here, so the snap interval is their average, gaps included.
        list->SetSnapInterval(top / float(rows));
    }
}

float MultipleChoiceMenuState::LayoutRow(GUIActor& row, int index, float top)
{
    const GUIActor* gray = row.FindActor("Gray");
    // Half the size in GUI units, doubled and divided by the units per point, gives the full width
    // in points.
    const float grayWidth = gray ? 2 * gray->GetHalfSize().x / gray->GetUnitsPerPoint().x : 0;
    const bool isQuestion = index == 0;
    // Row 0 is the question, so row 1 shows option 0. A row without an option would make at()
    // throw.
    const std::string& text = isQuestion ? m_question : m_options.at(index - 1);
    const float wrapWidth = isQuestion ? 2 * grayWidth : 2 * grayWidth - k_letterWidth;

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex(k_fontStyle);
    // Wrapping inserts the line breaks that are counted below for the height.
    const std::string wrapped = engine.GetWordWrappedString(text, int(wrapWidth), style);
    if (auto* label = row.FindActor<Label>(isQuestion ? "QuestionLabel" : "ButtonLabel"))
        label->SetText(wrapped, style, true);

    // A text with one break gets 65 + 30 = 95 points. With its top at 10, the next row starts at
    // 10 + 95 + 20 = 125.
    const float height = k_lineRowHeight + k_extraLineHeight * float(CountLineBreaks(wrapped));
    if (!isQuestion)
        SetHeight(row.FindActor("ThumbnailContainer"), height);
    // The pressable item and its background get the same height as the row, so that they cover all
    // of the wrapped text.
    SetHeight(row.FindActor(isQuestion ? "QuestionItem" : "MultipleChoiceItem"), height);
    SetHeight(row.FindActor("Gray"), height);
    row.SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, top);
    return top + height + k_rowGap;
}
