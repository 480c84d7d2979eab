/*
 * Answers a request to open a file with a logged error and null, which leaves an IIIReader without
 * volumes.
 */
#include "foundation/voxels/readers/slidebook/slidebookfile.h"

#include "zrframework/zrlog.h"

std::unique_ptr<ISlideBookFile> III_NewSBReadFile(const std::string& path)
{
    Print(LogError, "Cannot read %s: 3i's SlideBook library is not available", path.c_str());
    return nullptr;
}
