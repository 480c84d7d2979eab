#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

/// A picture as narrations and presentations embed it: a serialised raster in a memory file, which is empty for none.
ZR::FileHandle EncodePreview(const Raster& picture);
/// Leaves the file at its start. Throws as `ZRSerialisation` does for a damaged one.
Raster DecodePreview(const ZR::FileHandle& preview);
