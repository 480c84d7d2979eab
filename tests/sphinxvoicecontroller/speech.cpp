/*
 * Turns text into samples by reading the output of a shell pipe, with the same stretch of silence
 * before and after. Problems are reported as test failures, yet the function still returns, so a
 * caller may get nothing but silence.
 */
#include "sphinxvoicecontroller/speech.h"

#include <gtest/gtest.h>

#include <cstdio>

std::vector<int16_t> Speak(const std::string& text, float silenceSeconds)
{
    const std::string command =
        "espeak-ng -v en-us --stdout '" + text + "' | ffmpeg -loglevel error -i - -ar 16000 -ac 1 -f s16le -";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        ADD_FAILURE() << "Cannot run " << command;

    // At 16000 samples a second, 0.1 seconds makes 1600 zeros at either end.
    const std::vector<int16_t> silence(size_t(silenceSeconds * 16000), 0);
    std::vector<int16_t> samples = silence;
    int16_t block[4096];
    while (pipe)
    {
        const size_t count = std::fread(block, sizeof(int16_t), std::size(block), pipe);
        if (count == 0)
            break;
        samples.insert(samples.end(), block, block + count);
    }
    if (pipe && pclose(pipe) != 0)
        ADD_FAILURE() << "Failed: " << command;
    if (samples.size() == silence.size())
        ADD_FAILURE() << "No speech from " << command;
    samples.insert(samples.end(), silence.begin(), silence.end());
    return samples;
}
