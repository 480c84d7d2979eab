/*
 * Measures where the text engine would put each shown label of a GUI tree and compares those boxes
 * with each other and with the tree's rectangles. One recursive walk gathers the boxes in GUI
 * units; the checks then run over the flat list, so texts from distant branches are compared too.
 * The boxes hold plain pointers into the tree, which must stay unchanged until the checks are
 * done. Measuring sets the DPI of the shared text engine, and that setting stays afterwards.
 */
#include "support/graphics/textfit.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrtextengine/textengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace
{
constexpr float k_pointsPerInch = 72;
/// Glyphs rise this much of the tallest line above the baseline; the rest hangs below it.
constexpr float k_ascent = 0.75f;

struct PlacedText
{
    const Label* label;
    GUIRect box;         ///< In GUI units, y up.
    float unitsPerPixel; ///< Vertically.
};

/// Where the text engine puts the text of a label that is drawn at its lower left corner (see TextEngine::DrawText).
PlacedText Place(const Label& label, glm::ivec2 dpi)
{
    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(dpi.x, dpi.y);
    float tallestLine = 0;
    const glm::vec2 pixels = engine.GetTextSize(label.text, label.color, label.fontStyle, &tallestLine);
    // Points become pixels through the DPI: at 144 DPI a pixel is 72 / 144 = 0.5 points, on each
    // axis by itself.
    const glm::vec2 unitsPerPixel = label.GetUnitsPerPoint() * k_pointsPerInch / glm::vec2(dpi);
    const glm::vec2 size = pixels * unitsPerPixel;
    // The height of all lines but one, so 0 for a text of a single line.
    const float finishedLines = pixels.y - tallestLine;

    const GUIRect corner = label.GetRect();
    float left = corner.left;
    if (label.alignment & TEXT_ALIGN_RIGHT)
        left -= size.x;
    else if (label.alignment & TEXT_ALIGN_HCENTER)
        left -= size.x / 2;

    float baselineDown = 0; // In pixels below the corner.
    if (label.alignment & TEXT_ALIGN_TOP)
        baselineDown = std::ceil((tallestLine - finishedLines) / 2);
    else if (label.alignment & TEXT_ALIGN_VCENTER)
        baselineDown = std::ceil((tallestLine / 2 - finishedLines) / 2);
    // Y points up, so going down subtracts. In the top-aligned example, 10 - 0.75 * 20 = -5 puts
    // the top of the box 5 pixels above the corner.
    const float top = corner.bottom - (baselineDown - k_ascent * tallestLine) * unitsPerPixel.y;
    return {&label, {left, top, left + size.x, top - size.y}, unitsPerPixel.y};
}

bool Holds(const GUIRect& rect, glm::vec2 point)
{
    return rect.left <= point.x && point.x <= rect.right && rect.bottom <= point.y && point.y <= rect.top;
}

/// The nearest one that draws itself where the text starts. A text beside a swatch is written on what holds the swatch.
const GUIActor* FindGround(const Label& label)
{
    for (GUIActor* parent = label.GetParent(); parent; parent = parent->GetParent())
    {
        // The measured box plays no part here, so a text that runs far past its ground still finds
        // it and can be reported.
        ZR::RenderProxy& proxy = parent->GetRenderProxy();
        if (proxy.GetMesh() && proxy.GetMaterial() && Holds(parent->GetRect(), label.GetCentre()))
            return parent;
    }
    return nullptr;
}

/// What is drawn, as GUIActor::Draw decides it.
void CollectTexts(const GUIActor& actor, glm::ivec2 dpi, std::vector<PlacedText>& texts)
{
    // Returning here leaves out the whole branch, children included. An empty label further down
    // is skipped alone, and its children are still visited.
    if (!actor.IsVisible() || !actor.GetRect().Touches(actor.GetClipRect()))
        return;
    if (const auto* label = dynamic_cast<const Label*>(&actor); label && !label->text.empty())
        texts.push_back(Place(*label, dpi));
    for (int child = 0; child < actor.GetChildCount(); ++child)
        CollectTexts(*actor.GetChild(child), dpi, texts);
}

bool Overlap(const GUIRect& a, const GUIRect& b, float margin)
{
    // The rectangles must share more than `margin` on both axes. With a margin of 1, spans 0 to 10
    // and 9.5 to 20 do not count as overlapping.
    return a.left + margin < b.right && b.left + margin < a.right && a.bottom + margin < b.top &&
           b.bottom + margin < a.top;
}

bool Inside(const GUIRect& inner, const GUIRect& outer, float margin)
{
    // A positive margin forgives that much overrun on each side; a negative one asks for that much
    // free space instead.
    return inner.left + margin >= outer.left && inner.right - margin <= outer.right &&
           inner.top - margin <= outer.top && inner.bottom + margin >= outer.bottom;
}

std::string Describe(const Label& label)
{
    std::ostringstream text;
    text << '"' << label.text << "\" (" << (label.GetName().empty() ? "unnamed" : label.GetName());
    if (const GUIActor* parent = label.GetParent())
        text << " in " << parent->GetName();
    text << ')';
    return text.str();
}
} // namespace

void ExpectTextsFit(const GUIActor& root, glm::ivec2 dpi)
{
    std::vector<PlacedText> texts;
    CollectTexts(root, dpi, texts);
    for (auto text = texts.begin(); text != texts.end(); ++text)
    {
        const float pixel = text->unitsPerPixel;
        if (const GUIActor* ground = FindGround(*text->label))
        {
            EXPECT_TRUE(Inside(text->box, ground->GetRect(), -pixel))
                << Describe(*text->label) << " runs past " << ground->GetName();
        }
        EXPECT_TRUE(Inside(text->box, text->label->GetClipRect(), -pixel)) << Describe(*text->label) << " is cut";
        // Starting after `text` compares each pair once and no text with itself.
        for (auto other = std::next(text); other != texts.end(); ++other)
            EXPECT_FALSE(Overlap(text->box, other->box, pixel))
                << Describe(*text->label) << " overlaps " << Describe(*other->label);
    }
}
