#pragma once

#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrtextengine/textengine.h"

/// A text, aligned on the lower left corner of the actor's rectangle, which is usually a point. It draws no quad and no
/// children, and reaches the screen when the text engine is flushed.
class Label : public Cloneable<Label, GUIActor>
{
public:
    void Draw(const glm::mat4& projection, bool recurse = true) override;

    void SetText(const std::string& newText, bool isLocalEncoding = true);
    void SetText(const std::string& newText, int style, bool isLocalEncoding);
    /// A style index in place of the flag would compile and be lost.
    void SetText(const std::string&, int) = delete;
    /// Of the text.
    void SetColor(const glm::vec4& newColor) override;

    std::string text;
    int fontStyle = -1;
    bool convertText = true; ///< The text may be in the local encoding.
    glm::ivec4 color{255};
    int alignment = 0; ///< TextAlignment bits.
};
