#pragma once

#include "foundation/learningmodules/learningmodule.h"

#include <string>
#include <vector>

class CSharpCallback;

/// Reads learning modules from their XML form (docs/learning-modules.md). Problems are collected in the error text,
/// which grows over calls, and the rest of the file is still read; it never throws. Any thread, one at a time.
class LearningModuleLoader
{
public:
    /// Every exercise loaded gets the callback, which stays the host's.
    explicit LearningModuleLoader(CSharpCallback* callback) : m_csharpCallback(callback) {}

    /// No modules, and an error text of that line alone, for a file that is missing or not well-formed.
    std::vector<LearningModule> LoadFromXML(std::string path);
    std::string GetErrorMessage() const { return m_errorMessage; }

private:
    CSharpCallback* m_csharpCallback;
    std::string m_errorMessage;
};
