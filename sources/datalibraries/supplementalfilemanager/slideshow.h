#pragma once

/// Which of the supplemental library's active files the room's display shows as a slide. The supplemental file manager
/// keeps it, and lends it to those that only step through the slides. Frame thread only.
class SlideShow
{
public:
    virtual ~SlideShow() = default;

    /// The number of active files when no slide is shown.
    virtual int GetSlideIndex() const = 0;
    /// Shows that active file. A negative index clears the display, as does the number of active files; a larger
    /// one starts again at the first.
    virtual void SetSlideIndex(int index) = 0;
};
