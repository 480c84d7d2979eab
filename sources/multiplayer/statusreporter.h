#pragma once

#include <cstddef>

namespace Multiplayer
{
/// Tells the back-end in the setting "backendURL", if there is one, how many users a server has.
class StatusReporter
{
public:
    /// Counts the time that has passed; true every ten seconds.
    bool IsDue(float seconds);
    /// Does not wait, and ignores the answer.
    void Send(size_t userCount) const;

private:
    float m_elapsed = 0;
};
} // namespace Multiplayer
