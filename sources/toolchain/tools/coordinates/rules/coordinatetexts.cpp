/*
 * Builds the screen's strings with inline markup: a colour tag around the values and `<n>` between
 * lines.
 */
#include "toolchain/tools/coordinates/rules/coordinatetexts.h"

#include "zrframework/zrstrings.h"

namespace CoordinateTexts
{
namespace
{
std::string Highlight(const std::string& text) { return "<c#a0a010ff>" + text + "</c>"; }
} // namespace

const char* GetFrameName(Frame frame) { return frame == Frame::World ? "World" : "Object"; }

Frame Toggle(Frame frame) { return frame == Frame::World ? Frame::Object : Frame::World; }

std::string FormatHeading(Frame frame, const std::string& unit)
{
    return "CoordSys: " + Highlight(ZR::Format("%s / %s", GetFrameName(frame), unit.c_str()));
}

std::string FormatCoordinates(glm::vec3 coordinates)
{
    std::string lines;
    // The break goes before the second and third values, so none trails. For (1, 2.5, -3) the
    // lines read 1.00, 2.50 and -3.00.
    for (int axis = 0; axis < 3; ++axis)
        lines += (axis ? "<n>" : "") + Highlight(ZR::Format("%.2f", coordinates[axis]));
    return lines;
}
} // namespace CoordinateTexts
