#include "toolchain/tools/common/recordinglist.h"

#include "zrframework/zrgui/zrguiscrollwindow.h"

namespace
{
/// The list ends this much above its last row's full height.
constexpr float k_listTrim = 30;
constexpr float k_snapLength = 75;
} // namespace

void RecordingList::FitToRows(GUIActor& list, float rowsLength)
{
    if (auto* scroll = dynamic_cast<ScrollWindow*>(&list))
    {
        scroll->SetInternalLength(rowsLength - k_listTrim);
        scroll->SetSnapInterval(k_snapLength);
    }
}
