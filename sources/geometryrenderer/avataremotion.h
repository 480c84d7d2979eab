#pragma once

namespace Avatar
{
/// The face that a user shows. The values are sent to peers; any other counts as neutral.
enum Emotion : int
{
    Neutral,
    Happy,
    Sad,
    Angry,
    Party,
    Inactive ///< Not chosen: shown for a user whose updates lag.
};
} // namespace Avatar
