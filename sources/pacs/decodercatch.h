#pragma once

#include <string>
#include <vector>

/// What the toolkit's decoders log on this thread while a catch lives on it, held rather than written to the log, so
/// that the store can tell what a caller's copies made them say once for that caller rather than once for each copy.
/// What they log on any other thread, or on this one without a catch, reaches the log as before. A catch is made,
/// used and ended on one thread; catches on one thread nest, the innermost holding what comes.
class DecoderCatch
{
public:
    DecoderCatch();
    ~DecoderCatch();
    DecoderCatch(const DecoderCatch&) = delete;
    DecoderCatch& operator=(const DecoderCatch&) = delete;

    /// The lines that the decoders logged, in the order they came.
    const std::vector<std::string>& GetLines() const { return m_lines; }

    /// Holds a line for the catch of this thread; false if the thread has none.
    static bool Hold(const std::string& line);

private:
    DecoderCatch* m_outer;
    std::vector<std::string> m_lines;
};
