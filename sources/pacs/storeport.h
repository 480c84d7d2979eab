#pragma once

#include <cstdint>

/// Lets the DICOM store's port hold as many connections waiting as the system allows: the toolkit's few fill at once
/// with peers that connect anew as soon as they are cut off, and a connection that finds them full is not taken in
/// until it tries again, when they may well be full again. Where that cannot be done, it says so in the log, and the
/// store goes on with the toolkit's queue. Called once the toolkit listens on the port.
void WidenBacklog(uint16_t port);
