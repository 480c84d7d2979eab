/*
 * Ends a one-picture capture: the frame's arrival marks the receiver done, then goes to the
 * callback.
 */
#include "capture/capturereciever.h"

CaptureCallbackReceiver::CaptureCallbackReceiver(glm::ivec2 size, bool alpha, std::function<void(Raster)> callback)
    : m_size(size), m_alpha(alpha), m_callback(std::move(callback))
{
}

void CaptureCallbackReceiver::PushFrame(Raster frame)
{
    m_done = true;
    m_callback(std::move(frame));
}
