#include "foundation/voxels/imageprocessing/filters/counting/ifilter.h"

#include "zrframework/zrassert.h"

void IFilter::ApplyAsync()
{
    QZASSERT(false, "No async implemented");
}

bool IFilter::IsAsyncDone()
{
    QZASSERT(false, "No async implemented");
    return false;
}

void IFilter::FinishAsync()
{
    QZASSERT(false, "No async implemented");
}
