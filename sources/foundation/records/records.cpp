/*
 * Defines the stored form of each record by passing its fields to the serialiser in a fixed order.
 * Existing projects hold data in that order, so reordering, adding or retyping a field changes how
 * their records are read.
 */
#include "foundation/records/anchors.h"
#include "foundation/records/audiobuffer.h"
#include "foundation/records/colorpoint.h"
#include "foundation/records/decorations.h"
#include "foundation/records/drawingnode.h"
#include "foundation/records/maskstroke.h"
#include "foundation/records/onionpointseries.h"
#include "foundation/records/placedlabelinfo.h"
#include "foundation/records/roimeta.h"
#include "foundation/records/trace.h"
#include "foundation/records/whiteboardstroke.h"
#include "zrframework/zrserialisation.h"

using ZRSerialisation::Serialiser;

void Records::Anchor::Serialise(Serialiser& s) { s(position, segmentLength, cumulativeLength); }

void Records::AngleAnchor::Serialise(Serialiser& s) { s(position, ref1, ref2, angle); }

void Records::Arrow::Serialise(Serialiser& s)
{
    // `isSelected` is left out as passing state. The rest adds up to 88 bytes: five vectors take
    // 72, and four single values 16.
    s(a, b, threshold_along, color, alternativeColor, length, aRadius, bRadius, id);
}

void Records::AudioBuffer::Serialise(Serialiser& s) { s(buffer, timestamp); }

void Records::Box::Serialise(Serialiser& s) { s(min, max, color, alternativeColor, edgeRadius, id); }

void Records::ColorPoint::Serialise(Serialiser& s) { s(position, color, uniqueID); }

// The 50 bytes include two for `strokeId` with no padding, so fields are stored one by one, not as
// a copy of the struct's memory.
void Records::DrawingNode::Serialise(Serialiser& s) { s(position, normal, color, size, strokeId, command, brushType); }

void Records::OnionPointSeries::Serialise(Serialiser& s) { s(m_color, m_framePositions); }

void Records::PlacedLabelInfo::Serialise(Serialiser& s) { s(position, text, scale); }

void MaskStroke::Serialise(Serialiser& s) { s(position, radius, flags, transform); }

void WhiteboardStroke::Serialise(Serialiser& s) { s(point1, point2, color, radius); }

// `RoiMeta::size()` states the length of this, 4 + 24 = 28 bytes, and has to change with it.
void Records::RoiMeta::Serialise(Serialiser& s) { s(id, bb); }

void Records::Trace::Serialise(Serialiser& s) { s(name, pointMap); }
