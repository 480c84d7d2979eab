#pragma once

#include "datalibraries/formats/presentationfile.h"

#include <cstddef>
#include <string>

/// The items of a presentation and where playback stands among them. From format 3 on the items are the entries of
/// its order, each naming the next narration or learning module; before that they are its narrations.
namespace PresentationItems
{
constexpr uint16_t k_orderedVersion = 3;

/// The current item, and the narration and learning module that it plays or that play next.
struct Position
{
    int presentationIndex = 0;
    int narrationIndex = 0;
    int learningModuleIndex = 0;
};

bool HasItemOrder(const PresentationFile& presentation);
/// Entries of the order from format 3 on, narrations before.
size_t CountItems(const PresentationFile& presentation);

/// Moves to an entry of the order, the first one for an index past the end, counting the entries of each kind before
/// it. Kinds other than narration and learning module count as neither.
Position MoveTo(const std::vector<PresentationFile::PresentationItemType>& order, int index);

/// The kind of the current item: the order's entry from format 3 on, always a narration before. An index outside
/// the order gives a kind that starts nothing.
int32_t CurrentKind(const PresentationFile& presentation, const Position& position);

/// The narration or module that the current item plays; null past the end of its list.
const PresentationFile::Narration* CurrentNarration(const PresentationFile& presentation, const Position& position);
const LearningModule* CurrentLearningModule(const PresentationFile& presentation, const Position& position);

/// The whole seconds of all narrations; learning modules count nothing.
unsigned TotalDurationSeconds(const std::vector<PresentationFile::Narration>& narrations);
/// The seconds of the narrations before the first one of that name; 0 for a name that none bears.
float SecondsBefore(const std::vector<PresentationFile::Narration>& narrations, const std::string& narrationName);
} // namespace PresentationItems
