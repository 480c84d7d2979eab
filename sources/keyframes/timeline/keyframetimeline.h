#pragma once

#include <iterator>
#include <map>
#include <utility>

/// A key frame holds still from its start through its hold window [start, start + hold) and then, if the next one
/// starts more than this much later, moves towards it; otherwise it jumps at the next start.
constexpr int k_minTransitionMs = 100;

/// (start, hold) of a key frame, both −1 for none.
using KeyFrameSpan = std::pair<int, int>;
constexpr KeyFrameSpan k_noKeyFrame{-1, -1};

/// What a track shows at one time: a single key frame's value, or a transition between two.
template <class Value>
struct TimelineSample
{
    /// Null when the timeline is empty.
    const Value* from = nullptr;
    /// Null while `from` alone is shown.
    const Value* to = nullptr;
    /// The end of `from`'s hold window and the start of `to`, in ms.
    int fromTime = 0;
    int toTime = 0;
};

/// Key frames by start time, in whole milliseconds, with the timing rules that every track shares. Starts are unique
/// and hold windows never overlap through a move. Single-threaded.
template <class Value>
class KeyFrameTimeline
{
public:
    /// start → (value, hold): the form in which a track is stored.
    using Frames = std::map<int, std::pair<Value, int>>;

    Frames& GetFrames() { return m_frames; }
    const Frames& GetFrames() const { return m_frames; }
    bool IsEmpty() const { return m_frames.empty(); }

    /// The first key frame whose window holds `time`.
    typename Frames::const_iterator FindCovering(int time) const
    {
        for (auto it = m_frames.begin(); it != m_frames.end() && it->first <= time; ++it)
            if (Covers(*it, time))
                return it;
        return m_frames.end();
    }

    KeyFrameSpan GetKeyFrameAt(int time) const
    {
        const auto it = FindCovering(time);
        return it == m_frames.end() ? k_noKeyFrame : KeyFrameSpan{it->first, it->second.second};
    }

    std::map<int, int> GetKeyFrameTimes() const
    {
        std::map<int, int> times;
        for (const auto& [start, frame] : m_frames)
            times.emplace_hint(times.end(), start, frame.second);
        return times;
    }

    /// The end of the last hold window; 0 when empty.
    int GetEndTime() const
    {
        return m_frames.empty() ? 0 : m_frames.rbegin()->first + m_frames.rbegin()->second.second;
    }

    /// A key frame added at `start` with `hold` that lies at another's start or within its window replaces that one's
    /// value, which keeps its start and hold; otherwise it is stored at `start`.
    void Add(int start, int hold, Value value)
    {
        for (auto& [existing, frame] : m_frames)
            if (start == existing || (existing < start && start + hold < existing + frame.second))
            {
                frame.first = std::move(value);
                return;
            }
        m_frames.insert_or_assign(start, std::pair{std::move(value), hold});
    }

    /// Moves the key frame that covers `time` to `newStart` with `newHold`, keeping its value. Refused when no key
    /// frame covers `time`, when `newStart` is negative, or when the moved window would reach into a neighbour's.
    bool Move(int time, int newStart, int newHold)
    {
        const auto it = FindCovering(time);
        if (newStart < 0 || it == m_frames.end())
            return false;
        if (it != m_frames.begin())
        {
            const auto& [start, previous] = *std::prev(it);
            if (newStart < start + previous.second || newStart == start)
                return false;
        }
        if (const auto next = std::next(it); next != m_frames.end())
            if (next->first < newStart + newHold || next->first == newStart)
                return false;

        if (it->first == newStart)
        {
            m_frames.at(newStart).second = newHold;
            return true;
        }
        auto node = m_frames.extract(it);
        node.key() = newStart;
        node.mapped().second = newHold;
        m_frames.insert(std::move(node));
        return true;
    }

    /// Erases the key frame that covers `time`; false when there is none.
    bool Delete(int time)
    {
        const auto it = FindCovering(time);
        if (it == m_frames.end())
            return false;
        m_frames.erase(it);
        return true;
    }

    /// The key frame in force at `time`, or the two it lies between: before the first start the first key frame is
    /// shown, after the last start the last one.
    TimelineSample<Value> SampleAt(int time) const
    {
        if (m_frames.empty())
            return {};
        const auto next = m_frames.upper_bound(time);
        if (next == m_frames.end())
            return {&m_frames.rbegin()->second.first};
        if (next == m_frames.begin())
            return {&next->second.first};

        const auto previous = std::prev(next);
        const int holdEnd = previous->first + previous->second.second;
        if (holdEnd == next->first || time < holdEnd || holdEnd + k_minTransitionMs >= next->first)
            return {&previous->second.first};
        return {&previous->second.first, &next->second.first, holdEnd, next->first};
    }

private:
    static bool Covers(const typename Frames::value_type& frame, int time)
    {
        return time == frame.first || (frame.first < time && time < frame.first + frame.second.second);
    }

    Frames m_frames;
};
