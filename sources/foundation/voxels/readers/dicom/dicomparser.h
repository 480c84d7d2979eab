#pragma once

#include "foundation/voxels/readers/dicom/dicomfileinfo.h"

#include <span>

namespace Dicom
{
using Bytes = std::span<const uint8_t>;

/// What a header tells beyond a DICOMFileInfo. It borrows from the file's bytes.
struct Layout
{
    /// The value of Pixel Data, or the rest of the file if that is compressed or cut short. Empty if there is none.
    Bytes pixelData;
    bool hasPixelSpacing = false;
    bool hasSliceThickness = false;
};

/// Stores in `info` the elements that the file has. Throws std::runtime_error if it is no DICOM image in a known
/// transfer syntax; whether the pixels are all there is not checked.
Layout ParseHeader(Bytes file, DICOMFileInfo& info);

/// The pieces into which compressed pixel data is cut. Throws if they do not end properly.
std::vector<Bytes> ListFragments(Bytes pixelData);
} // namespace Dicom
