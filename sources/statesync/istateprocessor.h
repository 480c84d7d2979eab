#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>

namespace StateSync
{
class WorldState;
}

/// Applies the entries of one type to a world state. An entry is its type as 32 bits and a payload, with no length, so
/// only its processor can find its end.
class IStateProcessor
{
public:
    /// These numbers are sent to peers and stored in narrations.
    enum Types : uint32_t
    {
        ProjectTransformation = 201,
        AttachedProjectTransformation = 202,
        Cutplanes = 203,
        HeadTransform = 204,
        HandleTransforms = 205,
        ShaderVariant = 206,
        AttachedShaderVariant = 207,
        ShaderRenderID = 208,
        AttachedShaderRenderID = 209,
        ColorMatrix = 210,
        AttachedColorMatrix = 211,
        ColorPalette = 212,
        AttachedColorPalette = 213,
        CountingPointUniqueID = 214,
        ROI = 215,
        MeshTransformation = 216,
        AttachedMeshTransformation = 217,
        UserColors = 218,
        ShouldClearWhiteboard = 219,
        AreMenusOpen = 220,
        SurfaceGlobalOpacity = 221,
        UserEmotions = 222,
        ConfettiBuffer = 223,
        IsRoomOn = 224,
        SkyboxID = 225,
        NarrationState = 226,
        InactiveUsers = 227,
        MutedUsers = 228,
        PartyMode = 229,
        RoiLocked = 230,
        NarrationMenuState = 231,
        NarrationMenuTransform = 232,
        NarrationViewerPosition = 233,
        NarrationViewerLookDirection = 234,
        RoomBrightness = 235,
        UseAutoBrightness = 236,
        MVDTransformation = 237,
        MVDAxisIndex = 238,
        AreLeftRadialMenusOpen = 239,
        AreRightRadialMenusOpen = 240,
        OverlapMasks = 241,
        CutMeshes = 242,
        MeshCutDistance = 243,
        TimepointID = 244,
        AttachedTimepointID = 245,
        IsMoviePlaying = 246,
        IsAttachedMoviePlaying = 247,
        FrameHz = 248,
        AttachedFrameHz = 249,
        MultiTrackingHash = 250,
        FurnitureSettingID = 251,
        ChairCount = 252,
        UserAvatarVersions = 253,
        UserAudioBufferMeans = 254,
        RayCasterTransform = 255,
        IsRayCasterSaved = 256,
        DroneCameraTransform = 257,
        MVDSource = 258,
        IsShowingMasks = 259,
        RightRadialMenuSelection = 260,
        LeftRadialMenuSelection = 261,
        IsMirrorModeEnabled = 262,
        SpinData = 263,
        CutplaneAngleOffset = 264,
        HardwareType = 265,
        UserAudioBuffer = 400,
        OpenedProject = 500,
        AttachedProject = 501,
        ShaderUniforms = 502,
        AttachedShaderUniforms = 503,
        ToolNames = 504,
        UserGeometry = 505,
        CountingPoints = 506,
        CountingPointColorMap = 507,
        ArrowDecorations = 508,
        BoxDecorations = 509,
        UserNames = 510,
        UserAffiliations = 511,
        WhiteboardStrokes = 512,
        AngleMeasurements = 513,
        LengthMeasurements = 514,
        SurfaceTagOpacities = 515,
        MaskStrokes = 516,
        TransferFunctionColors = 517,
        TransferFunctionOpacity = 518,
        IndependentMeshTransforms = 519,
        PaletteRaster = 520,
        AttachedPaletteRaster = 521,
        PaletteHash = 522,
        AttachedPaletteHash = 523,
        MultiTrackingSeries = 524,
        UserAvatarURLs = 525,
        DrawingPoints = 526,
        Labels = 527,
        SelectedMesh = 528,
        SupplementalImage = 700,
    };

    virtual ~IStateProcessor() = default;

    /// Reads the payload at the packet's position and changes the world state; with a null one, only reads it. A
    /// damaged payload throws `std::exception` and changes nothing.
    virtual void UpdateState(StateSync::WorldState* worldState, ZR::FileHandle packet) = 0;
    virtual bool IsGlobalState() = 0;
};

/// For a value of the whole session. While a user presents, only that user may change it.
class IStateProcessorGlobal : public IStateProcessor
{
public:
    bool IsGlobalState() override { return true; }
};

/// For a value of one participant.
class IStateProcessorUser : public IStateProcessor
{
public:
    bool IsGlobalState() override { return false; }
};
