// Modules come from authors, who may write long quizzes: reading one must stay linear in its exercises, and well
// ahead of a Python reader parsing and walking the same file with xml.etree.

#include "foundation/learningmodules/learningmoduleloader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
/// A module of the six kinds in turn, `count` exercises in all.
std::string WriteModule(int64_t count)
{
    const std::string path = "module" + std::to_string(count) + ".xml";
    std::ofstream file(path);
    file << "<LearningModule name=\"Long\">\n";
    const char* const kinds[] = {
        R"(<PromptExercise prompt="Read this" explanation="Orientation" points="1"/>)",
        R"(<MeshSelectionExercise prompt="Pick" name="soma" points="2"/>)",
        R"(<MenuExercise prompt="Open"><event action="open" argument="main" prompt="Now"/></MenuExercise>)",
        R"(<MultipleChoiceExercise prompt="Which?" answer="b"><option value="a"/><option value="b"/></MultipleChoiceExercise>)",
        R"(<ControllerExercise><button value="Trigger"/><button value="Grip"/></ControllerExercise>)",
        R"(<ToolSelectionExercise prompt="Hold"><tool value="transformTool"/></ToolSelectionExercise>)",
    };
    for (int64_t i = 0; i < count; ++i)
        file << "  " << kinds[i % std::size(kinds)] << "\n";
    file << "</LearningModule>\n";
    return path;
}

void LoadFromXML(benchmark::State& state)
{
    const std::string path = WriteModule(state.range(0));
    for (auto _ : state)
    {
        LearningModuleLoader loader(nullptr);
        benchmark::DoNotOptimize(loader.LoadFromXML(path));
    }
    state.SetComplexityN(state.range(0));
}

void PythonElementTree(benchmark::State& state)
{
    const std::string path = WriteModule(state.range(0));
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " ETREE_SCRIPT " " + path).c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the Python reader did not run");
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(LoadFromXML)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(PythonElementTree)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
