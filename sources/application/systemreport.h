#pragma once

/// What the log says of the machine at start-up.
void LogMemoryReport();
/// Needs a current OpenGL context.
void LogGraphicsReport();
