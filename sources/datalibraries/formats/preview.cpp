/*
 * Turns a picture into a serialised raster in memory and back, an empty file standing for no
 * picture both ways.
 */
#include "datalibraries/formats/preview.h"

#include "foundation/voxels/rasterserialisation.h"
#include "zrframework/zrserialisation.h"

ZR::FileHandle EncodePreview(const Raster& picture)
{
    const ZR::FileHandle preview = ZR::FileHandle::CreateInMemory();
    if (picture.Valid())
        ZRSerialisation::Write(preview, picture);
    return preview;
}

Raster DecodePreview(const ZR::FileHandle& preview)
{
    Raster picture;
    if (preview.GetSize() == 0)
        return picture;

    // The position may be anywhere, such as the end after writing.
    preview.Seek(0);
    ZRSerialisation::Read(preview, picture);
    preview.Seek(0);
    return picture;
}
