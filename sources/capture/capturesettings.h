#pragma once

/// Whether "videoCaptureMode" asks for a square stereo panorama, for a PC or a phone headset.
bool IsStereoCaptureMode();
