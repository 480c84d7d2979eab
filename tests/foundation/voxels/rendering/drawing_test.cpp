/*
 * Draws small made-up volumes with the octree driver and judges the result by single pixels, by
 * counts of lit or differing pixels, or by mean brightness. Most tests open a volume, change a
 * setting, draw, and look up the pixel where a point of the volume should land. Three coloured
 * markers serve wherever it matters what is hidden or cut; other volumes are shaped for the
 * property under test. Pictures that are later compared with each other are usually also checked
 * for being lit at all, since two black ones would agree.
 */
#include "configsettings/configmanager.h"
#include "foundation/voxels/rendering/drivertest.h"

namespace
{
constexpr glm::ivec3 k_size{64};

// In object coordinates. Red stands in front of green; blue is off to the lower left.
constexpr glm::vec3 k_red{0, -20, 0}, k_green{0, 20, 0}, k_blue{-20, 4, -14};

// Object coordinates have their origin at voxel 32, so the red cube is centred on voxel (32, 12,
// 32). Each marker fills a colour channel of its own, which lets tests switch, cut or recolour
// them one at a time.
Raster Markers()
{
    return MakeVolume(Raster::RGB8, k_size, [](glm::ivec3 voxel) {
        const auto around = [&](glm::ivec3 centre) {
            return 255 * InBox(voxel - 32 - centre, glm::ivec3(-6), glm::ivec3(6));
        };
        return glm::vec4(around(k_red), around(k_green), around(k_blue), 0);
    });
}

/// A ball that fades smoothly from `peak` at its centre.
Raster Cloud(Raster::DataType type, float peak)
{
    // 31.5 is the middle of voxels 0 to 63. The ball reaches zero at a radius of 30, so it ends
    // before the border of the volume.
    return MakeVolume(type, k_size, [&](glm::ivec3 voxel) {
        return glm::vec4(peak * std::max(0.0f, 1 - glm::distance(glm::vec3(voxel), glm::vec3(31.5f)) / 30));
    });
}

/// 'r', 'g' or 'b' for a bright pure colour, 'k' for black, '?' for anything else.
char HueOf(glm::ivec4 pixel)
{
    const glm::ivec3 rgb = pixel;
    const int sum = rgb.r + rgb.g + rgb.b;
    for (int i = 0; i < 3; ++i)
    {
        // One colour must exceed 150 while the other two together stay below 30: (200, 10, 10) is
        // 'r', but (200, 20, 20) is '?'.
        if (rgb[i] > 150 && sum - rgb[i] < 30)
            return "rgb"[i];
    }
    return sum < 10 ? 'k' : '?';
}

class Drawing : public DriverTest
{
protected:
    /// At the middle of the picture and at the blue marker.
    std::string Hues()
    {
        // Hues draws anew each time, so settings have to be made before the call. "rb" is the
        // untouched view: red in the middle, hiding green, and blue at its place.
        const Picture picture = DrawSettled();
        return {HueOf(picture.Center()), HueOf(ColorAt(picture, k_blue))};
    }

    // Node ids run from 0 without gaps, and the first id without a node ends the loop. Only nodes
    // that are valid are counted.
    int ResidentCount()
    {
        int count = 0;
        for (int id = 0; m_driver->GetNodeByID(id); ++id)
            count += m_driver->GetNodeByID(id)->IsValid();
        return count;
    }
};
} // namespace

TEST_F(Drawing, MarkersLandAtTheirPixelsAndNearHidesFar)
{
    Open({Markers()}, 2);
    for (bool foveated : {false, true})
    {
        m_renderer->SetFoveated(foveated);
        m_placement.SetRotation(glm::mat4(1));
        EXPECT_EQ(Hues(), "rb");
        const Picture picture = DrawFrame();
        picture.Save(foveated ? "volume-markers-foveated" : "volume-markers");
        // The marker is looked for at its mirror images in x and in z; black there shows that
        // neither axis is flipped.
        EXPECT_EQ(HueOf(ColorAt(picture, k_blue * glm::vec3(-1, 1, 1))), 'k');
        EXPECT_EQ(HueOf(ColorAt(picture, k_blue * glm::vec3(1, 1, -1))), 'k');
        // The marker reaches 6 voxels from its centre, so on its front face an offset of 4 is
        // still inside and one of 8 is outside.
        EXPECT_EQ(HueOf(ColorAt(picture, k_red + glm::vec3(4, -6, 4))), 'r');
        EXPECT_EQ(HueOf(ColorAt(picture, k_red + glm::vec3(8, -6, 4))), 'k');

        // Half a turn about z brings green to the front. ColorAt takes object coordinates, so blue
        // is still found, at the pixel it has moved to.
        m_placement.SetRotation(glm::rotate(glm::mat4(1), glm::pi<float>(), {0, 0, 1}));
        EXPECT_EQ(Hues(), "gb");
    }
}

TEST_F(Drawing, AViewerInsideTheVolumeSeesOnlyWhatIsAhead)
{
    Open({Markers()}, 2);
    // This is the middle of the volume. Red, at y = -20, is then behind the viewer, and the first
    // marker ahead is green.
    m_camera.SetPosition({0, 0, 1.2f});
    m_camera.UpdateView();
    EXPECT_EQ(HueOf(DrawSettled().Center()), 'g');
}

TEST_F(Drawing, TheSceneHidesTheVolumeBehindIt)
{
    Open({Markers()}, 1);
    DrawSettled();

    // A black wall between the red marker and the others.
    const glm::vec4 wall = m_camera.GetProjectionMatrix() * m_camera.GetViewMatrix() * glm::vec4(0, -0.1f, 1.2f, 1);
    // Dividing by w gives a depth from -1 to 1, and the depth buffer stores 0 to 1.
    const float depth = wall.z / wall.w * 0.5f + 0.5f;
    // Only depth is cleared to the wall, not colour, so pixels where the wall hides the volume
    // stay black.
    const Picture picture = DrawFrame([&] { glClearBufferfv(GL_DEPTH, 0, &depth); });
    EXPECT_EQ(HueOf(picture.Center()), 'r');
    EXPECT_EQ(HueOf(ColorAt(picture, k_blue)), 'k');

    // The same wall is now drawn with a multisampled depth buffer, which the driver has to read in
    // another way. The result must match the first picture exactly.
    ZR::FrameBuffer multisampled;
    multisampled.CreateMultisample(m_size.x, m_size.y, true, true, true, false);
    multisampled.Bind();
    glClear(GL_COLOR_BUFFER_BIT);
    glClearBufferfv(GL_DEPTH, 0, &depth);
    m_driver->Draw(multisampled.m_depthTexture->GetName(), true, &m_camera);
    // The blit resolves the samples into the ordinary target. OpenGL requires both rectangles to
    // have the same size for this.
    glBlitNamedFramebuffer(multisampled.GetName(), m_target.GetName(), 0, 0, m_size.x, m_size.y, 0, 0, m_size.x,
                           m_size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_target.Bind();
    EXPECT_EQ(ReadPicture().CountDifferent(picture), 0);
}

TEST_F(Drawing, ManyBlocksLookLikeOne)
{
    for (int render : {0, 1, 2})
    {
        std::vector<Picture> pictures;
        // Height 0 keeps the volume in a single block and height 2 splits it into many. Seams
        // between blocks, or wrong steps across them, would show as a difference between the two
        // pictures.
        for (int height : {0, 2})
        {
            Open({Cloud(Raster::R16, render == 0 ? 32000 : 65535)}, height);
            m_schemes->ActivateRender(render);
            m_placement.SetRotation(glm::rotate(glm::mat4(1), 0.6f, glm::normalize(glm::vec3(1, 0.3f, 1))));
            pictures.push_back(DrawSettled());
        }
        pictures[1].Save("volume-cloud-" + std::to_string(render));
        // Without this check two black pictures would pass as equal.
        EXPECT_GT(pictures[0].CountLit(16), 1000) << render;
        EXPECT_LT(pictures[0].CountDifferent(pictures[1], render == 0 ? 4 : 12), render == 0 ? 10 : 60) << render;
    }
}

TEST_F(Drawing, EveryDataTypeGivesTheSamePicture)
{
    Open({Cloud(Raster::R16, 65535)}, 0);
    const Picture expected = DrawSettled();
    // Each peak is the full range of its type, as 65535 is for R16, so all clouds have the same
    // relative brightness. 4.29e9 stays just below the largest 32-bit value. The tolerance of 6
    // leaves room for the coarse steps of 8 bits.
    const std::pair<Raster::DataType, float> types[] = {
        {Raster::R8, 255}, {Raster::R32, 4.29e9f}, {Raster::RHF, 1}, {Raster::RF, 1}};
    for (const auto& [type, peak] : types)
    {
        Open({Cloud(type, peak)}, 0);
        EXPECT_EQ(DrawSettled().CountDifferent(expected, 6), 0) << type;
    }
}

TEST_F(Drawing, DetailOfTheFinestLevelAppearsUnlessLevelsAreLimited)
{
    // Averaged once, the bright voxels fall below the threshold.
    Open({MakeVolume(Raster::R8, k_size,
                     [](glm::ivec3 v) { return glm::vec4(v.x % 2 == 0 && v.z % 2 == 0 ? 255 : 0); })},
         2);
    // One voxel in four is bright, so the mean over 2 x 2 x 2 voxels is 0.25 of the full range,
    // below the lower threshold of 0.4.
    Render().FindVect2("Threshold")->SetValue({0.4f, 1});
    EXPECT_GT(DrawSettled().CountLit(), 5000);

    ConfigManager::SetIntVariable("maxLevel", 1);
    EXPECT_EQ(DrawSettled().CountLit(), 0);

    // 0 lifts the limit, so the empty picture that follows is due to the screen's resolution
    // alone.
    ConfigManager::SetIntVariable("maxLevel", 0);
    m_camera.SetPixelsPerRadian(1);
    EXPECT_EQ(DrawSettled().CountLit(), 0) << "a coarse screen needs no fine blocks";

    // The cache is emptied and the screen is still coarse, so the detail can only come from the
    // forced loading within this one DrawFrame.
    m_driver->ClearCache();
    m_driver->SetForceHighRes(true);
    EXPECT_GT(DrawFrame().CountLit(), 5000) << "one draw waits for them all";
}

/// Four fibres with blurred rims that wander along x, far apart, as dendrites in fluorescence: a sparse specimen,
/// whose coarser levels hold them as faint means.
Raster Fibres()
{
    constexpr float k_fibreRadius = 1.6f;
    return MakeVolume(Raster::R16, k_size, [](glm::ivec3 v) {
        float brightest = 0;
        for (const glm::vec2 start : {glm::vec2(12, 16), glm::vec2(12, 44), glm::vec2(44, 16), glm::vec2(44, 44)})
        {
            // All four fibres wander by the same offset at a given x, so the spacing of 32 in y
            // and 28 in z never changes and they cannot touch.
            const glm::vec2 centre = start + glm::vec2(6 * std::sin(v.x / 9.0f), 5 * std::cos(v.x / 7.0f));
            const float distance = glm::distance(glm::vec2(v.y, v.z), centre);
            // Brightness is 0.5 at the fibre's radius, about 0.97 on its axis and about 0.01 two
            // voxels outside. The brightest fibre counts, not the sum, so the value stays below
            // 300 + 60000 and fits in 16 bits.
            brightest = std::max(brightest, 1 / (1 + std::exp(2.2f * (distance - k_fibreRadius))));
        }
        return glm::vec4(300 + 60000 * brightest);
    });
}

// Averages the three colours over the whole picture, on a scale from 0 to 255 and without alpha.
// The picture must not be empty, as the sum is divided by its pixel count.
double MeanBrightness(const Picture& picture)
{
    double sum = 0;
    for (const glm::u8vec4& pixel : picture.pixels)
        sum += pixel.r + pixel.g + pixel.b;
    return sum / (3.0 * double(picture.pixels.size()));
}

TEST_F(Drawing, CoarserLevelsAreAsBrightAsTheFinest)
{
    Open({Fibres()}, 2);
    const Picture finestPicture = DrawSettled();
    finestPicture.Save("volume-fibres");
    const double finest = MeanBrightness(finestPicture);
    // The comparisons below divide by this value, so it has to be clearly above black for the
    // ratio to mean anything.
    EXPECT_GT(finest, 4);
    // maxLevel counts levels from the root: 2 allows levels 0 and 1, and 1 leaves only the root.
    // Hence the level in the file name is one less.
    for (int levels : {2, 1})
    {
        ConfigManager::SetIntVariable("maxLevel", levels);
        const Picture coarse = DrawSettled();
        coarse.Save("volume-fibres-level-" + std::to_string(levels - 1));
        EXPECT_NEAR(MeanBrightness(coarse) / finest, 1, 0.1) << "level " << levels - 1;
    }
}

TEST_F(Drawing, LittleVideoMemoryCostsDetailButLeavesNoHole)
{
    // The volume is uniform, so every pixel must stay the same whichever mix of levels covers it;
    // a hole or a block drawn twice would stand out.
    Open({MakeVolume(Raster::R8, k_size, [](glm::ivec3) { return glm::vec4(60); })}, 2);
    const Picture whole = DrawSettled();
    // Blocks are 16 voxels wide, so there are 4 * 4 * 4 = 64 of the finest level, 8 above them and
    // 1 root.
    EXPECT_EQ(ResidentCount(), 73);

    for (int blocks : {40, 12, 0})
    {
        // The allowance is in bytes, and an R8 block takes 16 * 16 * 16 = 4096 of them. The extra
        // byte keeps the allowance above zero when `blocks` is 0.
        ZR::SetVideoMemoryAllowance(blocks * 16 * 16 * 16 + 1);
        for (int frame = 0; frame < 6; ++frame)
        {
            EXPECT_EQ(DrawFrame().CountDifferent(whole, 4), 0) << blocks;
            // Blocks may fill up to 80% of the allowance: 32 of 40, or 9 of 12. With no room at
            // all one block may still stay, and it has to cover the whole volume.
            EXPECT_LE(ResidentCount(), std::max(blocks * 8 / 10, 1));
            // Waiting between frames lets pending loads finish, so each new frame meets blocks
            // that compete for the little memory.
            m_project.Wait();
        }
        EXPECT_GT(m_driver->GetCountOfMissingBlock(), 0);
        EXPECT_TRUE(m_driver->CanKeyFramingProceed()) << "a full card settles";
    }
}

TEST_F(Drawing, AFixedLevelKeepsOnlyItsBlocksInTheRegion)
{
    Open({MakeVolume(Raster::R8, k_size, [](glm::ivec3) { return glm::vec4(200); })}, 2);
    DrawSettled();
    m_driver->SetResolutionMode(OctreeDriver::FixedResolution);
    // The region is in object coordinates and spans the blocks from 0 to 16 and from 16 to 32 in
    // x, but one block each in y and z. That makes two blocks, and the coarser ones drawn before
    // have to go.
    m_driver->SetRoi(glm::vec3(1), glm::vec3(31, 15, 15));
    const Picture picture = DrawFrame();
    EXPECT_EQ(ResidentCount(), 2);
    EXPECT_GT(ColorAt(picture, {16, 0, 8}).r, 150);
    EXPECT_EQ(ColorAt(picture, {-16, 0, 8}).r, 0);
}

TEST_F(Drawing, EachTimeFrameShowsItsOwnBlocks)
{
    const auto cubeAt = [](int x) {
        // The cube from voxel 4 to 20 is centred at -20 in object coordinates with y = z = 12; the
        // one from 44 is centred at 20.
        return MakeVolume(Raster::R8, k_size, [=](glm::ivec3 v) {
            return glm::vec4(255 * InBox(v, {x, 36, 36}, {x + 16, 52, 52}));
        });
    };
    Open({cubeAt(4), cubeAt(44)}, 2);
    // Going back to frame 0 shows that its blocks are not mistaken for those of frame 1.
    for (int frame : {0, 1, 0})
    {
        m_driver->SetFrame(frame);
        const Picture picture = DrawSettled();
        EXPECT_EQ(ColorAt(picture, {-20, 12, 12}).r > 150, frame == 0);
        EXPECT_EQ(ColorAt(picture, {20, 12, 12}).r > 150, frame == 1);
        EXPECT_EQ(m_driver->GetValueAtPosition(frame, 0, {20, 12, 12}), frame == 1 ? 255u : 0u);
    }
    // -28.5 falls into voxel 3, just outside the cube, and -27.5 into voxel 4, its first. A
    // channel that does not exist and a position outside the volume both read as 0.
    EXPECT_EQ(m_driver->GetValueAtPosition(0, 0, {-28.5f, 12, 12}), 0u);
    EXPECT_EQ(m_driver->GetValueAtPosition(0, 0, {-27.5f, 12, 12}), 255u);
    EXPECT_EQ(m_driver->GetValueAtPosition(0, 1, {-20, 12, 12}), 0u);
    EXPECT_EQ(m_driver->GetValueAtPosition(0, 0, {-500, 12, 12}), 0u);
}

TEST_F(Drawing, CutPlanesRemoveTheirNegativeSide)
{
    Open({Markers()}, 2);
    // Points with y + 10 < 0 are cut away. Red spans y = -26 to -14 and vanishes, which uncovers
    // green.
    m_driver->SetCutPlaneObject({0, 1, 0, 10});
    EXPECT_EQ(Hues(), "gb");

    m_driver->SelectCutplaneIndex(3);
    // The normal need not have unit length: 2x + 20 < 0 cuts x < -10, where blue lies. Using slot
    // 3 leaves slots 1 and 2 empty, yet they are counted.
    m_driver->SetCutPlaneObject({2, 0, 0, 20});
    EXPECT_EQ(m_driver->GetCutPlaneCount(), 4);
    EXPECT_EQ(Hues(), "gk") << "the empty slots between cut nothing";

    // Removing slot 0 brings red back but does not move the others up: slot 3 stays selected and
    // goes on cutting blue.
    m_driver->RemoveCutplane(0);
    EXPECT_EQ(m_driver->GetCutplaneIndex(), 3);
    EXPECT_EQ(Hues(), "rk");

    m_driver->ResetCutplane();
    EXPECT_FALSE(Render().IsOptionEnabled("CUT_PLANE"));
    EXPECT_EQ(Hues(), "rb");
}

TEST_F(Drawing, RegionAndChannelControlsChangeTheExpectedPixels)
{
    Open({Markers()}, 1);
    // The box is given as fractions of the volume: 0.35 and 0.5 are x = -9.6 and y = 0 in object
    // coordinates, so only green lies inside. It has no effect until the ROI option is on.
    m_renderer->SetROIBox({0.35f, 0.5f, 0}, {1, 1, 1}, false);
    EXPECT_EQ(Hues(), "rb");
    Render().EnableOption("ROI", true, false);
    EXPECT_EQ(Hues(), "gk");
    Render().EnableOption("ROI", false, false);

    Render().SwitchChannel(0, false);
    EXPECT_EQ(Hues(), "gb");
    Render().SwitchChannel(0, true);

    Render().ToggleThresholdByChannel(2, false);
    EXPECT_EQ(Hues(), "rk");
    Render().ToggleThresholdByChannel(2, true);

    // Each entry colours the channel of the same index. The first is zero, so red disappears and
    // green behind it shows as blue, while the third turns the blue marker red.
    m_renderer->SetColorMatrix({{}, {0, 0, 1, 1}, {1, 0, 0, 1}, {}});
    EXPECT_EQ(Hues(), "br");
}

TEST_F(Drawing, PalettesAndTheTransferFunctionColourByValue)
{
    // Without interpolation the two halves keep their exact values up to the border, and no value
    // in between picks a colour of its own.
    ConfigManager::SetBoolVariable("interpolateVoxels", false);
    Open({MakeVolume(Raster::R8, k_size, [](glm::ivec3 v) { return glm::vec4(v.x < 32 ? 100 : 250); })}, 1);
    Render().EnableOption("COLORMAP", true, true);
    const auto hues = [&] {
        const Picture picture = DrawSettled();
        return std::string{HueOf(ColorAt(picture, {-12, -32, 0})), HueOf(ColorAt(picture, {12, -32, 0}))};
    };

    std::string id = "greenOverBlue";
    Raster palette =
        MakeVolume(Raster::RGB8, {1, 16, 1}, [](glm::ivec3 v) { return glm::vec4(0, v.y < 8, v.y >= 8, 0) * 255.0f; });
    m_schemes->AddPalette(id, palette);
    // The palette's first rows belong to the highest values. 250 of 255 therefore falls into the
    // green half, and 100 of 255, about 0.39, into the blue one.
    EXPECT_EQ(hues(), "bg");

    m_schemes->SetCurrentPalette(RenderSchemes::k_transferFunctionPaletteID);
    // Opacity is full up to 0.5 and zero from 0.6 on, so the left half at 0.39 is drawn in red and
    // the right half at 0.98 cannot be seen.
    m_schemes->GetTransferFunction()->SetAnchors({{0, {1, 0, 0}}}, {{0.5f, 1}, {0.6f, 0}});
    EXPECT_EQ(hues(), "rk");
}

TEST_F(Drawing, TwelveBitDataIsVisibleWhenFirstOpened)
{
    Open({MakeVolume(Raster::R16, k_size,
                     [](glm::ivec3 v) {
                         // The background varies from 100 to 116 and the cube from 3100 to 3116.
                         // That is under 5% of the 16-bit range, so the cube would be nearly black
                         // if values were shown against the full range.
                         return glm::vec4(100 + (v.x * 7 + v.y * 13 + v.z * 29) % 17 +
                                          3000 * InBox(v, glm::ivec3(24), glm::ivec3(40)));
                     })},
         1);
    m_schemes->OpenShaderSettings(m_project);
    const Picture picture = DrawSettled();
    EXPECT_GT(picture.Center().r, 180);
    EXPECT_LT(ColorAt(picture, {24, 0, 0}).r, 4) << "the detector's offset is not fog";
}

TEST_F(Drawing, ASliceShowsTheSectionInUncolouredChannels)
{
    // Red grows with x everywhere, while green grows with z in the layer y = 40 alone, so a slice
    // that misses this layer has no green.
    Open({MakeVolume(Raster::RG8, k_size,
                     [](glm::ivec3 v) { return glm::vec4(v.x * 4, v.y == 40 ? v.z * 4 : 0, 0, 0); })},
         2);
    DrawSettled();

    // The plane through the centres of the voxels with y = 40, with x to the right and z up.
    const glm::mat4 slab = glm::mat4x3({32, 0, 0}, {0, 0, 32}, {0, 0.01f, 0}, {0, 8.5f, 0});
    m_driver->RenderSlice(glm::inverse(m_placement.GetCorrectedTransform() * slab), glm::mat4(1), true)->Bind();
    const Picture slice = Picture::Read({512, 512});
    // 512 pixels show 64 voxels, so each takes 8 and its centre is 4 further on; picture rows run
    // downwards, against z. Voxel (5, 9) is looked up at pixel (44, 435) and should be (20, 36,
    // 0).
    for (const glm::ivec2 voxel : {glm::ivec2(5, 9), glm::ivec2(33, 60), glm::ivec2(62, 17)})
        EXPECT_TRUE(IsNear(slice.At(voxel.x * 8 + 4, 511 - voxel.y * 8 - 4), {voxel * 4, 0, 0}, 3));

    // From the root alone the slice shows the means that are stored, not the brighter values that the volume is drawn
    // with. The plane of green lies in the second quarter of a root voxel: its mean, z, is sampled at 5/8 of its
    // centre.
    ConfigManager::SetIntVariable("maxLevel", 1);
    DrawSettled();
    m_driver->RenderSlice(glm::inverse(m_placement.GetCorrectedTransform() * slab), glm::mat4(1), true)->Bind();
    const Picture coarse = Picture::Read({512, 512});
    for (const glm::ivec2 voxel : {glm::ivec2(5, 18), glm::ivec2(33, 61), glm::ivec2(58, 34)})
    {
        const glm::ivec4 pixel = coarse.At(voxel.x * 8 + 4, 511 - voxel.y * 8 - 4);
        EXPECT_NEAR(pixel.r, voxel.x * 4, 3) << voxel.x;
        // The green layer is one of four in a root voxel, so the mean of z * 4 is z again. For z =
        // 61 the slice then shows 61 * 5 / 8, about 38.
        EXPECT_NEAR(pixel.g, voxel.y * 5 / 8.0f, 3) << voxel.y;
    }
}

TEST_F(Drawing, OrthogonalPatchesTakeThePlaceOfTheVolume)
{
    Open({Markers()}, 1);
    DrawSettled();
    m_host->slices.Init();
    m_driver->EnableOrthogonalPatches(true);
    // The patches meet at y = 4, the middle of the blue marker, so its section is visible on the
    // patch that faces the viewer.
    m_driver->SetOrthogonalPatches({0, 4, 0}, glm::mat4(1), 64);

    const Picture picture = DrawFrame([&] {
        m_driver->RenderOrthogonalPatches();
        m_host->slices.DrawInScene(m_camera, m_schemes.get(), m_driver->GetColorMatrix());
    });
    EXPECT_EQ(HueOf(ColorAt(picture, k_blue)), 'b');
    // Red lies well in front of that patch, so black here shows that the volume itself is no
    // longer drawn. The offset of 3 avoids the patches through x = 0 and z = 0, which do cut the
    // red marker.
    EXPECT_EQ(HueOf(ColorAt(picture, k_red + glm::vec3(3, 0, 3))), 'k');
}
