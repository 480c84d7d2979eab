#include "foundation/voxels/imageprocessing/filters/counting/ifilter.h"

#include "zrframework/zrassert.h"

void IFilter::ApplyAsync() { QZASSERT(false, "No async implemented"); }

bool IFilter::IsAsyncDone()
{
    // The spelling is the message's own, which logs may be searched for.
    QZASSERT(false, "No asyc implemented");
    return false;
}

void IFilter::FinishAsync() { QZASSERT(false, "No async implemented"); }
