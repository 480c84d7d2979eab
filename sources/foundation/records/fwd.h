#pragma once

namespace ZRSerialisation
{
class Serialiser;
}

// The plain records that annotation managers keep, project databases store and sessions exchange. They stand apart from
// their managers so that the data layer can use them; each manager names its own, as in
// `using ColorPoint = Records::ColorPoint;`.
namespace Records
{
struct Anchor;
struct AngleAnchor;
struct Arrow;
struct AudioBuffer;
struct Box;
struct ColorPoint;
struct DrawingNode;
struct OnionPointSeries;
struct PlacedLabelInfo;
} // namespace Records

struct MaskStroke;
struct WhiteboardStroke;
