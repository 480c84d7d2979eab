#pragma once

// Everything that it takes to serialise the value of any section.

#include "foundation/records/anchors.h"
#include "foundation/records/colorpoint.h"
#include "foundation/records/decorations.h"
#include "foundation/records/drawingnode.h"
#include "foundation/records/maskstroke.h"
#include "foundation/records/onionpointseries.h"
#include "foundation/records/placedlabelinfo.h"
#include "foundation/records/whiteboardstroke.h"
#include "foundation/voxels/raster.h"
#include "foundation/voxels/rasterserialisation.h"
#include "statesync/statebuffer.h"
#include "zrframework/zrserialisation.h"
