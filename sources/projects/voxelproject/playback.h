#pragma once

#include <array>
#include <optional>

/// Which time frame a volume shows, and when a movie moves on. It loads nothing itself.
class Playback
{
public:
    /// In frames per second.
    static constexpr std::array<float, 9> k_rates = {0.5f, 1, 3, 5, 10, 15, 20, 30, 60};
    static constexpr int k_defaultRateIndex = 5;

    enum Direction
    {
        Backward = -1,
        Forward = 1
    };

    /// -1 for none.
    int GetFrame() const { return m_frame; }
    /// False, changing nothing, if the frame is not there or is shown already.
    bool Show(int frame, int frameCount);
    /// Shows no frame, as befits a project just opened.
    void Rewind();
    bool IsFrameComplete() const { return m_isFrameComplete; }

    /// The frame that a step leads to. At the ends it wraps around if the movie loops, and otherwise stays.
    int GetNeighbour(Direction direction, int frameCount) const;

    /// The position that the steps of a movie move by a frame each, without wrapping, and that the key-frame time
    /// follows, so that a looping movie carries the timeline on past its last frame. Showing a frame other than the
    /// position's own puts it there.
    float GetPosition() const { return m_position; }
    void MovePosition(Direction direction) { m_position += float(direction); }
    /// The frame to show at the position. Beyond the last frame it wraps, while the timeline has not passed the movie's
    /// end (`isPastMovieEnd`); after that the position starts again or stays at the last frame as the movie loops or
    /// not. Before the first frame a looping movie goes to the last; one that does not stays at the first.
    int TakeFrameAtPosition(int frameCount, bool isPastMovieEnd);

    /// Lets time pass, and returns the step that is due. A frame is not left before all its blocks have been there.
    std::optional<Direction> Advance(float seconds, bool areBlocksMissing, int frameCount);

    bool IsPlaying() const { return m_isPlaying; }
    void SetPlaying(bool playing) { m_isPlaying = playing; }
    bool IsLooping() const { return m_isLooping; }
    void ToggleLoop() { m_isLooping = !m_isLooping; }
    /// Whether blocks were missing when the latest step first came due.
    bool IsStalling() const { return m_isStalling; }

    int GetRateIndex() const { return m_rateIndex; }
    /// Wraps around the table.
    void SetRateIndex(int index);
    float GetRate() const { return k_rates[m_rateIndex]; }

private:
    Direction ChooseDirection(int frameCount);

    int m_frame = -1;
    float m_position = 0;
    bool m_isFrameComplete = false;
    bool m_isPlaying = false;
    bool m_isLooping = true;
    Direction m_direction = Forward; ///< Of a movie that runs back and forth.
    int m_rateIndex = k_defaultRateIndex;
    float m_secondsSinceStep = 0;
    int m_stallCheckedFrame = -1;
    bool m_isStalling = false;
};
