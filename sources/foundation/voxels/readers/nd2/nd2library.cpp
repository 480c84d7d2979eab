/*
 * Logs that the ND2 library is absent and returns no file.
 */
#include "foundation/voxels/readers/nd2/nd2library.h"

#include "zrframework/zrlog.h"

Nd2Library::File Nd2Library::Lim_FileOpenForReadUtf8(const char* path)
{
    Print(LogError, "Cannot read %s: Nikon's ND2 library is not available", path);
    return nullptr;
}
