#pragma once

/// A progress bar in front of the user, for those who report a long operation but have no need of the rest of the
/// HUD. Frame thread only.
class ProgressDisplay
{
public:
    virtual void ShowProgressBar() = 0;
    virtual void HideProgressBar() = 0;
    /// From 0 to 1. Ignored while the bar is hidden.
    virtual void SetProgress(float fraction) = 0;

protected:
    ~ProgressDisplay() = default;
};
