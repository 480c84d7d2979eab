/*
 * Plugs the JPEG decoder and its partial-read message into the image sequence reader.
 */
#include "foundation/voxels/readers/jpegreader.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"

JPEGReader::JPEGReader()
    : ImageSequenceReader(DecodeJPEG, "Reading arbitrary block from a sequence of jpegs is not supported")
{
}
