#pragma once

#include "zrframework/zrtexture/zrtexture.h"

#include <functional>
#include <memory>
#include <string>

class PresentationLibrary;

/// Turns stored previews into textures without holding up a frame. A receiver is called later on the frame thread,
/// unless the preview is unreadable or the request has been cancelled, as all are when the loader goes.
class ThumbnailLoader
{
public:
    using Receiver = std::function<void(ZR::TexturePtr)>;

    /// `encoded` is a PNG file in Base64.
    void LoadProject(std::string encoded, Receiver receiver);
    void LoadPresentation(const PresentationLibrary& library, const std::string& path, Receiver receiver);
    void CancelAll() { m_wanted = std::make_shared<bool>(); }

private:
    std::shared_ptr<bool> m_wanted = std::make_shared<bool>(); ///< Requests hold it weakly.
};
