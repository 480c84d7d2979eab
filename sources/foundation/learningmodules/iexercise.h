#pragma once

#include <cstdint>
#include <string>
#include <utility>

class Core;

namespace ZRSerialisation
{
class Serialiser;
}

/// One task of a learning module: what the user is asked, and what that is worth.
class IExercise
{
public:
    struct Results
    {
        std::string explanation = "N/A";
        float elapsedTimeSeconds = 0;
        int earnedPoints = 0;
        int possiblePoints = 1;
        std::string selectedAnswer = "N/A";
        std::string correctAnswer = "N/A";
    };

    virtual ~IExercise() = default;

    virtual std::string GetPrompt() { return m_prompt; }
    virtual std::string GetExplanation() { return m_explanation; }

#ifndef SWIG
    int GetPoints() const
    {
        return m_points;
    }
    /// The body that presentation files hold; each kind has its own order of fields.
    virtual void Serialise(ZRSerialisation::Serialiser& s) = 0;
#endif

protected:
    IExercise() = default;
    IExercise(Core* core, std::string prompt, std::string explanation, int points)
        : m_core(core), m_prompt(std::move(prompt)), m_explanation(std::move(explanation)), m_points(points)
    {
    }

    Core* m_core = nullptr;
    std::string m_prompt;
    std::string m_explanation;
    int32_t m_points = 0;
};
