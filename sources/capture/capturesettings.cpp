/*
 * Compares the configured video mode with two exact, case-sensitive names; others mean no stereo.
 */
#include "capture/capturesettings.h"

#include "configsettings/configmanager.h"

bool IsStereoCaptureMode()
{
    const std::string mode = ConfigManager::GetStringVariable("videoCaptureMode");
    return mode == "Stereo for PC" || mode == "Stereo for Phone";
}
