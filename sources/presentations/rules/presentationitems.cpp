/*
 * Finds what a presentation plays at its current item, and adds up narration times. `MoveTo` walks
 * the order once and returns a `Position` whose indices the lookups then use directly, so a
 * position must be worked out again when the order changes. Nothing here keeps state.
 */
#include "presentations/rules/presentationitems.h"

namespace PresentationItems
{
namespace
{
/// An item kind that starts nothing.
constexpr int32_t k_noKind = -1;

// The pointer leads into the list itself, so it holds only until the list is changed or destroyed.
template <class T>
const T* At(const std::vector<T>& list, int index)
{
    return index >= 0 && size_t(index) < list.size() ? &list[index] : nullptr;
}
} // namespace

bool HasItemOrder(const PresentationFile& presentation) { return presentation.header.GetVersion() >= k_orderedVersion; }

size_t CountItems(const PresentationFile& presentation)
{
    return HasItemOrder(presentation) ? presentation.presentationOrder.size() : presentation.narrations.size();
}

Position MoveTo(const std::vector<PresentationFile::PresentationItemType>& order, int index)
{
    Position position;
    position.presentationIndex = index >= 0 && size_t(index) < order.size() ? index : 0;
    // For the order narration, module, narration and index 2, the loop counts one of each: the
    // item plays narration 1, and the next module is module 1.
    for (int i = 0; i < position.presentationIndex; ++i)
    {
        if (order[i] == PresentationFile::NARRATION)
            ++position.narrationIndex;
        else if (order[i] == PresentationFile::LEARNING_MODULE)
            ++position.learningModuleIndex;
    }
    return position;
}

int32_t CurrentKind(const PresentationFile& presentation, const Position& position)
{
    // The index is not checked here, so past the last narration the kind is still NARRATION, and
    // `CurrentNarration` gives null.
    if (!HasItemOrder(presentation))
        return PresentationFile::NARRATION;
    const auto* kind = At(presentation.presentationOrder, position.presentationIndex);
    return kind ? *kind : k_noKind;
}

const PresentationFile::Narration* CurrentNarration(const PresentationFile& presentation, const Position& position)
{
    return At(presentation.narrations, position.narrationIndex);
}

const LearningModule* CurrentLearningModule(const PresentationFile& presentation, const Position& position)
{
    return At(presentation.learningModules, position.learningModuleIndex);
}

unsigned TotalDurationSeconds(const std::vector<PresentationFile::Narration>& narrations)
{
    unsigned total = 0;
    // Each duration is converted by itself, so fractions do not add up: 1.6 and 1.6 would total 2,
    // while `SecondsBefore` keeps them.
    for (const PresentationFile::Narration& narration : narrations)
        total += unsigned(narration.narrationDurationSeconds);
    return total;
}

float SecondsBefore(const std::vector<PresentationFile::Narration>& narrations, const std::string& narrationName)
{
    double seconds = 0;
    for (const PresentationFile::Narration& narration : narrations)
    {
        if (narration.narrationName == narrationName)
            return float(seconds);
        seconds += narration.narrationDurationSeconds;
    }
    return 0;
}
} // namespace PresentationItems
