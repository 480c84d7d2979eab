/*
 * Reads and writes modules and their exercise entries: each entry stores its type, and that number
 * picks from a table the function that handles the exercise's body.
 */
#include "foundation/learningmodules/learningmodule.h"

#include "foundation/learningmodules/exercises.h"
#include "zrframework/zrserialisation.h"

#include <stdexcept>

using ZRSerialisation::Serialiser;

int k_learningModuleVersion = 1;

namespace
{
template <class Kind>
void SerialiseAs(Serialiser& s, std::shared_ptr<IExercise>& exercise)
{
    if (s.m_isReading)
        exercise = std::make_shared<Kind>();
    if (!dynamic_cast<Kind*>(exercise.get()))
        throw std::runtime_error("An exercise is missing, or is not of the kind that its entry names.");
    exercise->Serialise(s);
}

/// By `ExerciseType`.
constexpr void (*k_bodies[])(Serialiser&, std::shared_ptr<IExercise>&) = {
    SerialiseAs<MenuExercise>,   SerialiseAs<MultipleChoiceExercise>, SerialiseAs<ControllerExercise>,
    SerialiseAs<PromptExercise>, SerialiseAs<MeshSelectionExercise>,  SerialiseAs<ToolSelectionExercise>};
} // namespace

void LearningModule::ExerciseInfo::Serialise(Serialiser& s)
{
    // The type comes before the body because it selects the class to create when reading: 3
    // creates a PromptExercise, while 2048 lies outside the table and leaves exercise untouched.
    s(version, type);
    if (type >= 0 && type < std::ssize(k_bodies))
        k_bodies[type](s, exercise);
}

void LearningModule::Serialise(Serialiser& s) { s(m_version, m_name, m_exercises); }
