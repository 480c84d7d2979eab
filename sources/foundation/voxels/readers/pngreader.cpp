/*
 * Sets up the image sequence reader with PNG decoding and its own message.
 */
#include "foundation/voxels/readers/pngreader.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"

PNGReader::PNGReader()
    : ImageSequenceReader(DecodePNG, "Reading arbitrary block from a sequence of pngs is not supported")
{
}
