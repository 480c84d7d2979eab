// A plane from a DVID server, fetched in the background and drawn in the open volume.

#include "foundation/dvid/dvidgrabber.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"
#include "support/data/dvidtestserver.h"

#include <chrono>

namespace
{
constexpr int k_side = 32;

/// Left of the volume's middle white; right of it grey above and black below.
uint8_t ValueAt(glm::ivec3 p) { return p.x < 0 ? 255 : p.z >= 0 ? 128 : 0; }

/// The plane through the middle that faces the viewer, one sample per voxel.
DVIDSlice FacingPlane()
{
    // With 32 samples a side around the origin, the plane covers voxels -16 to 15 in x and z.
    return {.centre = glm::vec3(0),
            .normal = {0, 1, 0},
            .width = k_side,
            .height = k_side,
            .stepU = {1, 0, 0},
            .stepV = {0, 0, 1}};
}

class DVIDPlane : public VolumeTest
{
protected:
    // With the surroundings hidden and the volume black, any lit pixel comes from the plane.
    DVIDPlane() { HideSurroundings(); }

    /// A black volume whose project names the test server.
    DVIDGrabber& OpenVolume()
    {
        const fs::path file = TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }}.Write();
        {
            // The inner scope destroys the Project before Open reads the same file.
            ProjectIO::Project project = ProjectIO::OpenProject(file);
            project.SetDVIDFields(project.GetCurrentExperiment(), m_server.GetAddress(), DVIDTestServer::k_uuid,
                                  DVIDTestServer::k_dataName);
        }
        return *Open(file).GetDVIDGrabber();
    }

    bool StepUntilShown(DVIDGrabber& grabber, const DVIDSlice& slice)
    {
        // The width is checked as well because a grabber without a slice reports width 0, and its
        // centre alone could match a plane at the origin.
        return StepUntil([&] { return grabber.GetSlice().centre == slice.centre && grabber.GetSlice().width != 0; });
    }

    glm::ivec4 At(const Picture& picture, glm::vec3 local)
    {
        const glm::ivec2 pixel = PixelOf(local, picture);
        return picture.At(pixel.x, pixel.y);
    }

    DVIDTestServer m_server{ValueAt};
};
} // namespace

TEST_F(DVIDPlane, ShowsTheServersVoxelsWhereThePlaneLies)
{
    DVIDGrabber& grabber = OpenVolume();
    ASSERT_TRUE(grabber.IsConfigured());
    EXPECT_FALSE(grabber.GetIsDirty());

    grabber.RequestSlice(FacingPlane());
    ASSERT_TRUE(StepUntilShown(grabber, FacingPlane()));
    // Having a slice is not enough for it to be drawn: this flag switches the plane on, and
    // clearing it at the end of the test leaves the picture black.
    grabber.SetIsDirty(true);
    const Picture picture = RenderComplete();
    picture.Save("dvid_plane");

    EXPECT_TRUE(IsNear(At(picture, {-8, 0, 8}), {255, 255, 255, 255}, 8));
    EXPECT_TRUE(IsNear(At(picture, {-8, 0, -8}), {255, 255, 255, 255}, 8));
    EXPECT_TRUE(IsNear(At(picture, {8, 0, 8}), {128, 128, 128, 255}, 8));
    EXPECT_TRUE(IsNear(At(picture, {8, 0, -8}), {0, 0, 0, 255}, 8));
    EXPECT_TRUE(IsNear(At(picture, {0, 0, 24}), {0, 0, 0, 255}, 8)) << "beyond the plane";

    grabber.SetIsDirty(false);
    EXPECT_EQ(RenderComplete().CountLit(), 0);
}

TEST_F(DVIDPlane, KeepsThePlaneItHasWhenAFetchFailsAndMovesAlongTheNormal)
{
    DVIDGrabber& grabber = OpenVolume();
    grabber.RequestSlice(FacingPlane());
    ASSERT_TRUE(StepUntilShown(grabber, FacingPlane()));
    grabber.SetIsDirty(true);
    const Picture before = RenderComplete();

    m_server.isDown = true;
    grabber.MoveAlongNormal(3);
    // The first request fetched the plane on show, so the second is the one that fails. The steps
    // after it give the failure time to reach the grabber.
    EXPECT_TRUE(StepUntil([&] { return m_server.GetLoopback().GetRequests().size() == 2; }));
    Step(20);
    EXPECT_EQ(grabber.GetSlice().centre, FacingPlane().centre);
    EXPECT_EQ(RenderComplete().CountDifferent(before), 0);
    // The request names the size and then the lowest corner: a layer one voxel thick at y = 3.
    EXPECT_THAT(m_server.GetLoopback().GetRequests().back().target, testing::HasSubstr("/32_1_32/-16_3_-16"));

    m_server.isDown = false;
    // The failed move did not count, so the same step starts from y = 0 again and ends at 3, not
    // 6.
    grabber.MoveAlongNormal(3);
    DVIDSlice moved = FacingPlane();
    moved.centre.y = 3;
    EXPECT_TRUE(StepUntilShown(grabber, moved));
}

TEST_F(DVIDPlane, ClosingTheProjectAbandonsAFetchThatHangs)
{
    DVIDGrabber& grabber = OpenVolume();
    m_server.stalls = true;
    grabber.RequestSlice(FacingPlane());
    // Waits until the server has the request, so that the project is closed while the fetch is
    // really under way.
    ASSERT_TRUE(StepUntil([&] { return !m_server.GetLoopback().GetRequests().empty(); }));

    const auto start = std::chrono::steady_clock::now();
    // Closing must not wait for the stalled server to answer.
    GetCore().SetProject(nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DVIDPlane, AProjectWithoutSettingsDoesNotConnect)
{
    DVIDGrabber& grabber = *Open().GetDVIDGrabber();
    EXPECT_FALSE(grabber.IsConfigured());
    grabber.RequestSlice(FacingPlane());
    Step(5);
    // Width 0 means that no slice ever arrived.
    EXPECT_EQ(grabber.GetSlice().width, 0);
}
