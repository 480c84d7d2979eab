/*
 * Turns the difference between two controller states into button events at the back of a queue,
 * and takes events one at a time from its front.
 */
#include "zrframework/zrvr/vivevr/viveruntime.h"

#include <bit>

namespace ZR::VR::Vive
{
void QueueButtonEvents(std::deque<Event>& events, int device, const ControllerState& from, const ControllerState& to)
{
    // In the order of a finger that lands, presses, lets go and lifts.
    const std::pair<ButtonAction, uint64_t> changes[] = {{ButtonAction::Touch, to.touched & ~from.touched},
                                                         {ButtonAction::Press, to.pressed & ~from.pressed},
                                                         {ButtonAction::Unpress, from.pressed & ~to.pressed},
                                                         {ButtonAction::Untouch, from.touched & ~to.touched}};
    for (auto [action, buttons] : changes)
    {
        // Clearing the lowest set bit each turn visits only the changed buttons: a mask of binary
        // 110 gives button 1, then button 2, then stops at 0.
        for (; buttons != 0; buttons &= buttons - 1)
            events.push_back({Event::Button, device, std::countr_zero(buttons), action});
    }
}

std::optional<Event> TakeFirst(std::deque<Event>& events)
{
    // The empty result is what ends a polling loop.
    if (events.empty())
        return std::nullopt;
    const Event first = events.front();
    events.pop_front();
    return first;
}
} // namespace ZR::VR::Vive
