/*
 * Decides when a movie steps and maps its unbounded position to a frame. Advance only reports a
 * due step; the caller moves the position, takes the frame from it and calls Show, which starts
 * the wait for that frame's blocks.
 */
#include "projects/voxelproject/playback.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The remainder of a negative number is negative in C++, hence the second step: -1 of 5 gives 4.
// The count must not be zero.
int Wrap(int value, int count) { return (value % count + count) % count; }
} // namespace

bool Playback::Show(int frame, int frameCount)
{
    if (frame < 0 || frame >= frameCount || frame == m_frame)
        return false;

    m_frame = frame;
    const int positionFrame = int(std::round(m_position));
    // With 10 frames, position 12 already stands for frame 2 and is kept; showing frame 5 resets
    // it to 5.
    if (frame != positionFrame && frame != Wrap(positionFrame, frameCount))
        m_position = float(frame);
    m_isFrameComplete = false;
    return true;
}

void Playback::Rewind()
{
    m_frame = -1;
    m_position = 0;
    m_stallCheckedFrame = -1;
    m_isFrameComplete = false;
}

int Playback::GetNeighbour(Direction direction, int frameCount) const
{
    const int next = m_frame + direction;
    return m_isLooping ? Wrap(next, frameCount) : std::clamp(next, 0, frameCount - 1);
}

int Playback::TakeFrameAtPosition(int frameCount, bool isPastMovieEnd)
{
    const int frame = int(std::round(m_position));
    if (frame >= frameCount && isPastMovieEnd)
        m_position = float(m_isLooping ? 0 : frameCount - 1);
    else if (frame < 0 && m_isLooping)
        m_position = float(frameCount - 1);
    else if (frame < 0)
        return 0;
    return Wrap(int(std::round(m_position)), frameCount);
}

std::optional<Playback::Direction> Playback::Advance(float seconds, bool areBlocksMissing, int frameCount)
{
    m_secondsSinceStep += seconds;
    // Once set, this holds until another frame is shown, even if blocks go missing again.
    if (m_frame >= 0 && !areBlocksMissing)
        m_isFrameComplete = true;

    if (!m_isPlaying)
        m_isStalling = false;
    if (!m_isPlaying || m_secondsSinceStep <= 1 / GetRate())
        return std::nullopt;

    // The surplus is dropped: at 10 frames per second, calls 0.04 seconds apart give a step after
    // 0.12. An incomplete frame also waits a full interval before the next try.
    m_secondsSinceStep = 0;
    if (std::exchange(m_stallCheckedFrame, m_frame) != m_frame)
        m_isStalling = areBlocksMissing;

    if (frameCount <= 1 || !m_isFrameComplete)
        return std::nullopt;
    return ChooseDirection(frameCount);
}

Playback::Direction Playback::ChooseDirection(int frameCount)
{
    if (m_isLooping)
        return Forward;

    // The direction turns at the ends and is kept between them, so three frames run 0, 1, 2, 1, 0.
    if (m_frame >= frameCount - 1)
        m_direction = Backward;
    else if (m_frame <= 0)
        m_direction = Forward;
    return m_direction;
}

void Playback::SetRateIndex(int index) { m_rateIndex = Wrap(index, int(k_rates.size())); }
