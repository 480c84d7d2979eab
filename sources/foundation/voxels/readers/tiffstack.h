#pragma once

#include "foundation/voxels/readers/tiffpage.h"

#include <string>
#include <vector>

/// How the pages of a file make a volume: which page holds each channel of each plane of each time point.
///
/// A plain stack is a plane per page. A hyperstack, as ImageJ and OME-TIFF describe it, keeps its channels and time
/// points on pages of their own; channels that are the samples of one page are the layout's, not counted here.
struct TIFFStack
{
    int channels = 1;
    int depth = 1;
    int frames = 1;
    /// By ((frame × depth) + z) × channels + channel.
    std::vector<uint32_t> pages;
    /// The voxel size and unit, from the description where it tells them and otherwise from the resolution tags.
    TIFFResolution resolution;
    /// What of the file is not read, in words for the user.
    std::vector<std::string> notices;

    uint32_t PageOf(int channel, int z, int frame) const
    {
        return pages[(static_cast<size_t>(frame) * depth + z) * channels + channel];
    }
};

/// The stack of a file from its description and its pages; its first plane is current and stays so. The stack
/// numbers its pages among the planes that SelectTIFFPlanes gives, and a reduced-resolution page is not one that it
/// leaves out.
/// Throws TIFFReader::TIFFException, naming what is wrong, for a description whose planes cannot be found. One that
/// cannot be followed but loses no plane if it is not, gives the plain stack of the planes and a notice that says why.
/// Pages that a description leaves out all the same are said in a notice.
TIFFStack DescribeTIFFStack(TIFFFile& file, const TIFFLayout& layout, const std::vector<TIFFPageEntry>& pages);
