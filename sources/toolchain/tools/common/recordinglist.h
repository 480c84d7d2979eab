#pragma once

class GUIActor;

/// The scrolling list of recordings in the narrator's and the voice recorder's menus: both layouts name it alike, and
/// both menus fill it from the narrator's row template.
namespace RecordingList
{
constexpr const char* k_list = "recordings_scrollwindow";
constexpr const char* k_rowLayout = "NarratorToolButtonTemplate.xml";
/// A row's height, in points.
constexpr float k_rowHeight = 85;

/// Lets the list scroll over rows that take `rowsLength` points, snapping to rows.
void FitToRows(GUIActor& list, float rowsLength);
} // namespace RecordingList
