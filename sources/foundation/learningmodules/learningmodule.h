#pragma once

#include "foundation/learningmodules/iexercise.h"

#include <memory>
#include <string>
#include <vector>

/// The version of new modules and of their entries. The host may change it.
extern int k_learningModuleVersion;

#ifndef SWIG
/// The values are stored in presentation files.
struct ExerciseType
{
    enum : int32_t
    {
        Menu,
        MultipleChoice,
        Controller,
        Prompt,
        MeshSelection,
        ToolSelection,
        None = 2048
    };
};
#endif

/// Exercises in the order in which they are run. Copies share the exercise objects.
class LearningModule
{
public:
    struct ExerciseInfo
    {
#ifndef SWIG
        /// An unknown kind has no body. Writing throws if the exercise is not of the kind that `type` names.
        void Serialise(ZRSerialisation::Serialiser& s);
#endif

        int32_t version = k_learningModuleVersion;
        int32_t type = ExerciseType::None;
        std::shared_ptr<IExercise> exercise;
    };

    LearningModule() = default;
    LearningModule(std::string name) : m_name(std::move(name)) {}
    LearningModule(const LearningModule& other) = default;

    std::string GetName() const { return m_name; }
    std::vector<ExerciseInfo> GetExercises() const { return m_exercises; }
    void AddExercise(const LearningModule::ExerciseInfo& info) { m_exercises.push_back(info); }

#ifndef SWIG
    LearningModule& operator=(const LearningModule&) = default;
    void Serialise(ZRSerialisation::Serialiser& s);
#endif

private:
    int32_t m_version = k_learningModuleVersion;
    std::string m_name;
    std::vector<ExerciseInfo> m_exercises;
};
