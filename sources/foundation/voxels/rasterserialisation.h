#pragma once

class Raster;

namespace ZRSerialisation
{
class Serialiser;
}

/// Data type, x, y and z as 32-bit integers, then the padded rows. Reading throws, before allocating anything, if the
/// type is unknown or the file does not hold that many voxels.
void Serialise(ZRSerialisation::Serialiser& s, Raster& raster);
