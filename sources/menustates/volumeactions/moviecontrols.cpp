/*
 * Writes the project's frame, remembered frame and playback into the menu's widgets, and swaps the
 * two frames. Nothing is kept between calls: the project is read afresh, and a slider under drag
 * supplies its own number for its label instead.
 */
#include "menustates/volumeactions/moviecontrols.h"

#include "menustates/widgetlookup.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

namespace
{
/// Returns the whole number that the slider stands at.
int ShowOnSlider(GUIActor& menu, const char* name, int value, float highest)
{
    auto& slider = RequireWidget<Slider>(menu, name);
    slider.SetRange(0, highest);
    if (!slider.IsDragging())
        slider.SetValue(float(value));
    // The fraction is cut off, not rounded: a handle held at 7.9 reads as frame 7, as it does in
    // the slider handlers.
    return int(slider.GetValue());
}
} // namespace

void ShowMovieControls(GUIActor& menu, const VoxelProject& project)
{
    const float lastFrame = float(project.GetFrameCount() - 1);
    const int frame = ShowOnSlider(menu, "FrameSlider", project.GetCurrentFrameId(), lastFrame);
    const int altFrame = ShowOnSlider(menu, "AltFrameSlider", project.GetAltFrameId(), lastFrame);
    // The range ends half a step below the end index, so that cutting the fraction can't reach it:
    // with 5 rates the top is 4.5, which gives index 4.
    ShowOnSlider(menu, "FrameHzSlider", project.GetFrameHzIndex(), float(project.GetFrameHzIndexEnd()) - 0.5f);

    SetLabelText(menu, "Framelabel", ZR::Format("<b>Frame:</b> %d ", frame));
    SetLabelText(menu, "AltFrameLabel", ZR::Format("<b>Alt.:</b> %d ", altFrame));
    SetLabelText(menu, "FrameHzLabel", ZR::Format("%.1f <b>Hz</b>", project.GetFrameHzValue()));

    RequireWidget(menu, "PlayPauseCheckBox").SetChecked(project.IsPlaying());
    RequireWidget(menu, "PlayIcon").SetVisible(!project.IsPlaying());
    RequireWidget(menu, "PauseIcon").SetVisible(project.IsPlaying());
    RequireWidget(menu, "LoopCheckBox").SetChecked(!project.IsLooping());
}

void SwapWithAltFrame(VoxelProject& project)
{
    // Must be read before the next call overwrites it: with frame 12 shown and 30 remembered, 12
    // becomes the remembered one and 30 is loaded.
    const int remembered = project.GetAltFrameId();
    project.SetAltFrameId(project.GetCurrentFrameId());
    project.LoadFrame(remembered);
}
