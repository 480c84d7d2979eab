/*
 * Reads or writes a narration through one field list, whose order is the file's layout.
 */
#include "datalibraries/formats/narrationfile.h"

#include "zrframework/zrserialisation.h"

void NarrationFile::Serialise(ZRSerialisation::Serialiser& s)
{
    s(header.formatVersion, header.minBuildNumber, projectNames, supplementaryFilePaths);
    s(narration.narrationDurationSeconds, narration.recording, preview);
}
