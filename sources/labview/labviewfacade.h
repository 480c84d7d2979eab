#pragma once

// The whole system behind plain C functions, for LabVIEW and other programs that run an instrument. Call them all from
// one thread, which becomes the frame thread. Texts are UTF-8; positions are whole voxels from the volume's corner.

#ifdef __cplusplus
extern "C"
{
#else
#include <stdbool.h>
#endif

    /// Starts up with a hidden window. Does nothing when called again before LabViewFacade_Terminate.
    void LabViewFacade_Init(void);
    /// Runs one frame.
    void LabViewFacade_Update(void);
    /// Closes project and window.
    void LabViewFacade_Terminate(void);
    /// Whether the user has asked to close the window.
    bool LabViewFacade_IsGoingToClose(void);
    void LabViewFacade_ToForeground(void);
    void LabViewFacade_ToBackground(void);

    /// Converts the data set of the reference file to projectFolder/projectName/projectName.qzg, running frames
    /// meanwhile, and enters it in the library. With `filesAreFrames` each TIFF file is a time point. A failure leaves
    /// no project.
    bool LabViewFacade_CreateProject(const char* projectName, const char* projectFolder, const char* referenceFile,
                                     bool filesAreFrames);
    /// The project opens in the next frame.
    void LabViewFacade_OpenProject(const char* path);

    // Without an open project these do nothing, or return 0.
    void LabViewFacade_SetCrosshair(int x, int y, int z, bool visible);
    int LabViewFacade_GetCrosshairPositionX(void);
    int LabViewFacade_GetCrosshairPositionY(void);
    int LabViewFacade_GetCrosshairPositionZ(void);
    /// Sets the region box from two opposite corners, and shows it.
    void LabViewFacade_SetROI(int x0, int y0, int z0, int x1, int y1, int z1);

#ifdef __cplusplus
}
#endif
