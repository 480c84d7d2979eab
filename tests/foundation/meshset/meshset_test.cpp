/*
 * Checks how a mesh set loads, draws, cuts, edits, picks, reviews and saves meshes. Tests mostly
 * write records straight into the project's database and reload, so that the set meets them as it
 * would on opening a project; others hand over finished meshes as if just created. Rendered
 * pictures are judged by the hue at a projected point, and stored results by reading the database
 * again, often after reopening. Loading and saving run in the background, so a wait has to come
 * between a change and the look at its result. Mesh coordinates start at the volume's lowest
 * corner, while the room has its origin in the middle.
 */
#include "foundation/meshset/meshset.h"

#include "configsettings/configmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "projectfileio/project.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "support/data/testmeshes.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/intersect.hpp>
#include <gmock/gmock.h>
#include <json/json.h>

#include <random>

using TestMeshes::Ball;
using TestMeshes::Wall;

namespace
{
constexpr glm::vec3 k_red{255, 0, 0}, k_green{0, 255, 0}, k_blue{0, 0, 255};

/// An empty volume of 32 units, whose meshes have their origin at its lowest corner.
class Meshes : public VolumeTest
{
protected:
    // The voxels are all zero, so what a picture shows of colour comes from the meshes. The
    // opacity setting is put in a known state, because one test turns it on.
    Meshes()
    {
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        HideSurroundings();
        ConfigManager::SetBoolVariable("useHighestMeshTagOpacity", false);
    }

    ProjectIO::DBAccessor Database() { return Volume().GetProjectFile().GetDBAccessor(); }
    // Made afresh for each use from the project open at that moment, so it still fits after a
    // reopen.
    MeshStore Store() { return MeshStore(Database()); }
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }

    // Writes to the database only; the set learns of the mesh at the next load. The colour runs
    // from 0 to 255 here, while a loaded mesh reports it from 0 to 1. A tag is created before it
    // is attached.
    void Add(const std::string& name, const MeshAttributes& mesh, glm::vec3 color = k_red, const std::string& tag = "")
    {
        Store().StoreGeometry(name, MeshGeometry::FromAttributes(mesh), color);
        if (tag.empty())
            return;
        ProjectIO::Project project = Volume().GetProjectFile();
        project.CreateTag(project.GetCurrentExperiment(), tag);
        project.AddTagToMesh(project.GetCurrentExperiment(), tag, name);
    }

    // Delivers a mesh as finished meshing would, without a record in the database, so it counts as
    // modified until saved. The task is announced before the mesh is handed over, since Wait
    // relies on the count of pending tasks.
    void Create(const std::string& name)
    {
        const auto mesh = std::make_shared<SurfaceMesh>(name);
        mesh->SetGeometry(MeshGeometry::FromAttributes(Ball(glm::vec3(16), 4)));
        Manager().AddPendingTasks(1);
        Manager().AddCreatedMesh(Volume().GetMeshSetPtr(), mesh, 3);
    }

    // An empty GetMeshes does not mean that the set has no meshes: after this wait the tests find
    // theirs with FindMesh and GetMeshListCopy.
    void Wait()
    {
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        Step();
    }

    void Reload()
    {
        Volume().ReinjectDB();
        Wait();
    }

    // The fourth component of 1 makes the translation count; this is for points, not for
    // directions.
    glm::vec3 InRoom(glm::vec3 point) { return Set().GetWorldTransform() * glm::vec4(point, 1); }

    /// Which of red, green and blue show at a point of mesh coordinates, as "r", "gb" and so on.
    std::string Hues(const Picture& picture, glm::vec3 point)
    {
        // Points are given from the lowest corner but projected from the middle, so (16, 16, 16)
        // becomes the origin.
        const glm::ivec2 pixel = PixelOf(point - 16.0f, picture);
        std::string hues;
        // The comparison is used as a repeat count, so a letter is appended once or not at all. A
        // pixel of (200, 30, 90) gives "rb"; the threshold leaves room for shading and blending.
        for (int i = 0; i < 3; ++i)
            hues.append(picture.At(pixel.x, pixel.y)[i] > 70, "rgb"[i]);
        return hues;
    }
};
} // namespace

TEST_F(Meshes, ShowEachMaterialsImageUpright)
{
    Raster layers = Raster::ConstructEmpty(Raster::RGB8, {4, 8, 2});
    // Layer 0 is red in rows 0 to 3 and green in rows 4 to 7, so an image drawn upside down shows;
    // layer 1 is blue throughout.
    for (int y = 0; y < 8; ++y)
    {
        std::fill_n(layers.Row<glm::u8vec3>(y, 0), 4, glm::u8vec3(y < 4 ? k_red : k_green));
        std::fill_n(layers.Row<glm::u8vec3>(y, 1), 4, glm::u8vec3(k_blue));
    }
    // The walls start at x = 0, 11 and 22 and are 10 wide, so they do not overlap. The count of
    // colours, 4 * layer % 8, is 0, 4 and 0: just the middle wall has vertex colours.
    for (const uint8_t layer : {0, 1, 2})
    {
        MeshAttributes wall = Wall({11 * layer, 16, 11}, 10);
        wall.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        wall.tags.assign(4, layer);
        // Both places of the texture coordinates, and a type of image that cannot be shown.
        wall.colors.assign(4 * layer % 8, glm::u8vec3(255));
        Store().StoreNewMesh(std::to_string(layer), MeshGeometry::FromAttributes(wall),
                             layer < 2 ? layers : Raster::ConstructEmpty(Raster::R8, {4, 4, 1}));
    }
    Reload();

    const Picture picture = Render({640, 480});
    picture.Save("mesh_textures");
    // The first wall reaches from 11 to 21 in z, so 18.5 and 13.5 lie on either side of its middle
    // at 16. The first rows of the image belong at the top.
    EXPECT_EQ(Hues(picture, {5, 16, 18.5}), "r");
    EXPECT_EQ(Hues(picture, {5, 16, 13.5}), "g");
    EXPECT_EQ(Hues(picture, {16, 16, 16}), "b");
    EXPECT_TRUE(Set().FindMesh("2")->HasTexture());
}

TEST_F(Meshes, AreSeenThroughCutAndOutlined)
{
    // The wall stands at y = 8 in front of the ball, which begins at y = 16. At half opacity both
    // have to show along the same line of sight.
    Add("far", Ball({16, 24, 16}, 8), k_blue);
    Add("near", Wall({6, 8, 6}, 20), k_red, "glass");
    Store().PutTagOpacity("glass", 0.5f);
    Reload();
    EXPECT_EQ(Hues(Render(), {16, 16, 18}), "rb");

    // In room units the plane keeps points with -x - 1 above 0, that is x below -1 or 15 in mesh
    // coordinates. Until cutMesh is set the wall stays whole, so x = 22 is still red.
    Volume().SetCutPlaneObject({-1, 0, 0, -1});
    Step();
    EXPECT_EQ(Hues(Render(), {22, 8, 10}), "r");
    ConfigManager::SetBoolVariable("cutMesh", true);
    Step();
    const Picture cut = Render({640, 480});
    cut.Save("mesh_cut");
    // At x = 14 the plane gives 2 - 1 = 1, which is kept; at 16 it gives 0 - 1 = -1, which is cut
    // away. Picking has to agree with the picture, so that a part no longer seen cannot be hit.
    EXPECT_EQ(Hues(cut, {14, 8, 8}), "r");
    EXPECT_EQ(Hues(cut, {16, 8, 8}), "");
    EXPECT_TRUE(Set().Pick(InRoom({14, 0, 8}), {0, 1, 0}).second);
    EXPECT_FALSE(Set().Pick(InRoom({16, 0, 8}), {0, 1, 0}).second);
    // The offset moves the cut from 15 to 18, between the two points looked at.
    ConfigManager::SetFloatVariable("surfaceCutOffset", 3);
    EXPECT_EQ(Hues(Render(), {17, 8, 8}), "r");
    EXPECT_EQ(Hues(Render(), {19, 8, 8}), "");

    Volume().ResetCutPlaneObject();
    Set().RemoveMesh("near");
    Manager().SetSelectedMesh(Set().FindMesh("far"));
    Step();
    const Picture selected = Render({640, 480});
    selected.Save("mesh_selected");
    // Counts the yellow of the outline, which the blue ball cannot supply; the inside of the ball
    // keeps its own colour.
    EXPECT_GT(selected.Count([](glm::ivec4 p) { return p.r == 255 && p.g > 180 && p.b < 60; }), 100);
    EXPECT_EQ(Hues(selected, {16, 24, 16}), "b");
}

TEST_F(Meshes, LoseExactlyTheBrushedVerticesAndKeepTheirColour)
{
    // The vertices are 32 / 256 = 1/8 apart, 257 * 257 = 66049 in all, too many for indices of two
    // bytes.
    const MeshAttributes wall = Wall({0, 16, 0}, 32, 256);
    Add("wall", wall, k_green);
    Reload();
    auto mesh = Set().FindMesh("wall");
    // Strokes are given in room space, so the radius is scaled along with the centre. Its sign
    // survives the scaling, and a negative radius takes paint away.
    const auto brush = [&](glm::vec3 centre, float radius) {
        Set().SetEditStroke({InRoom(centre), radius * Volume().GetTransformation()->GetScale()});
        mesh->SetEditPending(true);
        Step();
    };

    // A stroke that is reset must leave nothing behind; otherwise its vertices would be lacking in
    // the comparison at the end.
    brush({4, 16, 4}, 3);
    EXPECT_GT(mesh->GetPaintedVertexCount(), 0);
    Set().ResetEdit(mesh);
    EXPECT_EQ(mesh->GetPaintedVertexCount(), 0);

    // No vertex lies within rounding of either sphere.
    const glm::vec3 centre(16, 16, 16), wiped(20, 16, 16);
    // Counted in eighths, the squared distance of a vertex from either centre is a whole number,
    // so 4096 falls inside and 4097 outside of 4096.5. The radii come to just over 8 and 2.
    const float radius = std::sqrt(4096.5f) / 8, wipedRadius = std::sqrt(256.5f) / 8;
    // The same stroke twice must do no more than once.
    brush(centre, radius);
    brush(centre, radius);
    brush(wiped, -wipedRadius);
    const Picture picture = Render({640, 480});
    picture.Save("mesh_brushed");
    // This point is 3 from the centre of the brush and 7 from the wiped one, so it is gone; the
    // wiped centre is covered again.
    EXPECT_EQ(Hues(picture, {13, 16, 16}), "");
    EXPECT_EQ(Hues(picture, wiped), "g");

    // Brushing takes place on the graphics card, so its result is fetched before saving. The
    // pointer is then given up, so that the test does not hold a mesh of the closed project.
    mesh->ReadBackFromGpu();
    ASSERT_TRUE(Manager().SaveMesh(mesh));
    mesh.reset();
    Reopen();
    Wait();

    std::vector<glm::vec3> expected = wall.positions, kept;
    // A vertex goes if it was brushed and not wiped. The order of the others has to stay as it
    // was, since the lists are compared element by element.
    std::erase_if(expected, [&](glm::vec3 p) {
        return glm::distance(p, centre) < radius && glm::distance(p, wiped) > wipedRadius;
    });
    const MeshGeometry stored = Store().LoadGeometry("wall").value();
    for (int i = 0; i < stored.GetVertexCount(); ++i)
        kept.push_back(stored.GetPosition(i));
    EXPECT_TRUE(kept == expected) << kept.size() << " of " << expected.size();
    // Roughly 12000 vertices are removed, which leaves about 54000, few enough for indices of two
    // bytes.
    EXPECT_TRUE(Set().FindMesh("wall")->HasShortIndices());
    EXPECT_EQ(Set().FindMesh("wall")->GetColor(), glm::vec3(0, 1, 0));
}

TEST_F(Meshes, ArePickedAsByTryingEveryTriangle)
{
    const std::map<std::string, MeshAttributes> meshes = {{"a", Ball({10, 16, 16}, 7, 12)},
                                                          {"b", Ball({20, 12, 14}, 6, 12)}};
    for (const auto& [name, mesh] : meshes)
        Add(name, mesh);
    // Rotation, uneven scaling and a transform of the whole set make sure that picking applies all
    // of them, in the right order.
    Store().PutTransform("b", glm::scale(glm::rotate(glm::mat4(1), 0.4f, {0, 0, 1}), {1, 2, 0.7f}));
    Store().PutSetTransform(glm::rotate(glm::translate(glm::mat4(1), {2, 0, 1}), 0.3f, {1, 0, 0}));
    Reload();

    std::mt19937 random(1);
    std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
    int hits = 0;
    for (int ray = 0; ray < 200; ++ray)
    {
        // The direction is about 2 long and not normalized, so distances on both sides count in
        // lengths of the direction, not in room units.
        const glm::vec3 origin(spread(random), -1, 1.2f + spread(random)), direction(spread(random) / 4, 2, 0);
        // Starts as the answer for a miss: the largest float and no name. Taking the smaller pair
        // keeps the nearest hit, and Pick has to return the same largest float when nothing is
        // hit.
        std::pair<float, std::string> expected(std::numeric_limits<float>::max(), "");
        for (const auto& [name, mesh] : meshes)
        {
            // Read from the right: move the origin to the middle, then apply the transform of the
            // mesh, of the set and of the volume.
            const glm::mat4 toRoom = Volume().GetTransformation()->GetCorrectedTransform() * Store().GetSetTransform() *
                                     Store().GetTransform(name) * glm::translate(glm::mat4(1), glm::vec3(-16));
            const auto corner = [&, &mesh = mesh](size_t i) {
                return glm::dvec3(toRoom * glm::vec4(mesh.positions[mesh.indices[i]], 1));
            };
            glm::dvec2 barycentric;
            for (size_t i = 0; i < mesh.indices.size(); i += 3)
            {
                if (double t; glm::intersectRayTriangle<double, glm::defaultp>(
                        origin, direction, corner(i), corner(i + 1), corner(i + 2), barycentric, t))
                    expected = std::min(expected, {float(t), name});
            }
        }
        const auto [distance, mesh] = Set().Pick(origin, direction);
        EXPECT_EQ(mesh ? mesh->GetName() : "", expected.second);
        EXPECT_NEAR(distance, expected.first, 1e-4);
        hits += mesh != nullptr;
    }
    // Guards against rays that all miss, which would agree without testing anything.
    EXPECT_GT(hits, 50);

    Set().SetTransform(glm::mat4(1));
    // The region covers 0 to 6 of x in mesh coordinates. Mesh "a" spans 3 to 17 and reaches into
    // it; "b" lies beyond.
    Set().ApplyRoiVisibility({-16, -16, -16}, {-10, 16, 16});
    EXPECT_TRUE(Set().FindMesh("a")->IsVisible());
    EXPECT_FALSE(Set().FindMesh("b")->IsVisible());
}

TEST_F(Meshes, LoadPastOldAndDamagedRecords)
{
    // The first name contains the colon that also separates the parts of the database keys.
    for (const char* name : {"a:b.obj", "old", "damaged"})
        Add(name, Ball(glm::vec3(16), 4));
    Database().Delete("meshBoundingBoxes::old");
    Database().Delete("meshMeta::old");
    Database().Delete("meshColors::old");
    Database().PutRaw(Database().ScopedKey("meshes::damaged"), "nonsense");
    Database().PutRaw(Database().ScopedKey("meshTransform::old"), "nonsense");
    // Reload reads the database again, so this starts a second load without waiting for the first;
    // the meshes must not appear twice.
    Volume().ReinjectDB();
    Reload();

    EXPECT_EQ(Set().GetMeshListCopy().size(), 2u);
    EXPECT_TRUE(Set().FindMesh("a:b.obj"));
    // Without a colour record the mesh falls back to a light grey, and the unreadable transform
    // does not keep it from loading.
    EXPECT_EQ(Set().FindMesh("old")->GetColor(), glm::vec3(220) / 255.0f);
    EXPECT_EQ(Store().GetSizes("old"), glm::ivec2(33 * 33, 2 * 32 * 32));
}

TEST_F(Meshes, ThatAreNewAreSavedOrDroppedAndNoOthers)
{
    // One mesh exists only in memory and the other has a record, so clearing the modified ones has
    // to remove the first and spare the second.
    Create("dropped");
    Wait();
    Add("late", Ball(glm::vec3(16), 4));
    Manager().LoadMeshList(&Set());
    Manager().LoadMeshes(&Set());
    Wait();
    Set().ClearModifiedMeshes();
    EXPECT_EQ(Set().GetMeshListCopy(), std::vector{Set().FindMesh("late")});

    Create("saved");
    Wait();
    // Kept to compare after reopening, as the colour was not chosen by the test.
    const glm::vec3 color = Set().FindMesh("saved")->GetColor();
    Manager().SaveEditedMeshesAsync(Volume().GetMeshSetPtr());
    Wait();
    EXPECT_EQ(Set().GetModifiedCount(), 0u);

    // Closing at once must not cut the saving short.
    for (int i = 0; i < 40; ++i)
        Create(std::to_string(i));
    Wait();
    Manager().SaveEditedMeshesAsync(Volume().GetMeshSetPtr());
    // No wait comes before this, so closing has to finish the saving itself. The 40 meshes with
    // "late" and "saved" make 42.
    Reopen();
    Wait();
    EXPECT_EQ(Set().GetMeshListCopy().size(), 42u);
    EXPECT_EQ(Set().FindMesh("saved")->GetColor(), color);
}

TEST_F(Meshes, FollowTheSessionsOpacitiesAndSelection)
{
    Add("a", Ball(glm::vec3(16), 4), k_red, "tag");
    Reload();
    StateSync::WorldState& world = *GetCore().GetWorldState();
    world.m_buffer.SetSlot(StateSync::Sections::SurfaceTagOpacities, {{"tag", 0.8f}});
    world.m_buffer.SetSlot(StateSync::Sections::SelectedMesh, std::string("a"));
    world.Values().surfaceGlobalOpacity = 0.5f;
    // The flag is raised for a single update, so that the values are taken over once.
    world.m_isDirty = true;
    Manager().Update();
    world.m_isDirty = false;

    const auto mesh = Set().FindMesh("a");
    EXPECT_EQ(Set().GetHighlightedMesh(), mesh);
    // The global opacity applies as it is, not multiplied by the tag's, which would give 0.4. With
    // the setting on, the higher 0.8 wins.
    EXPECT_EQ(mesh->GetOpacity(), 0.5f);
    ConfigManager::SetBoolVariable("useHighestMeshTagOpacity", true);
    EXPECT_EQ(Manager().GetMeshOpacity(mesh), 0.8f);
}

TEST_F(Meshes, KeepTheirReviewAcrossSessions)
{
    Add("left", Wall({0, 16, 8}, 14), k_red, "A");
    Add("right", Wall({18, 16, 8}, 14), k_red, "B");
    Reload();
    ConfigManager::SetBoolVariable("colorMeshesByLabel", true);
    Set().SetReviewMode(true);
    Step();
    // Both walls are stored in red, so the absence of red shows that review does not use the
    // stored colours.
    EXPECT_EQ(Hues(Render(), {7, 16, 16}), "");
    EXPECT_EQ(Hues(Render(), {25, 16, 16}), "b");

    // The grade goes to "B", the mesh under review at this point; the next ungraded one is then
    // "A", which receives the strokes.
    Set().SetCurrentGrade(MeshTag::Bad);
    ASSERT_TRUE(Set().SelectNextUngraded());
    MeshReviewPointManager* review = Volume().GetMeshReviewPointManager();
    // Each stroke has one point with a direction and one without. Undoing the second leaves (1, 0,
    // 0) and (1, 5, 0).
    for (const float x : {1, 2})
    {
        review->AddPoint({x, 0, 0}, {0, 0, 1}, 3, Set().GetCurrentMesh());
        review->AddPoint({x, 5, 0}, 3, Set().GetCurrentMesh());
        review->CommitStroke(Set().GetCurrentMesh());
    }
    review->UndoStroke(Set().GetCurrentMesh(), &Volume());
    Step();

    Reopen();
    // Fetched again, because the earlier pointer belongs to the volume before reopening. Loading
    // twice must not double the points.
    review = Volume().GetMeshReviewPointManager();
    for (int load = 0; load < 2; ++load)
        ASSERT_TRUE(review->LoadFromDB(&Volume()));
    Set().SetReviewMode(true);
    const auto tag = Set().GetCurrentMesh();
    review->AddPoint({9, 9, 9}, 0, tag);
    review->CommitStroke(tag);
    review->UndoStroke(tag, &Volume());
    // The undone point at (9, 9, 9) would be nearest if it were still there. Of the others, (1, 5,
    // 0) wins with a squared distance of 161 against 226.
    EXPECT_EQ(review->FindNearestPoint({9, 9, 9}, &Volume()).position, glm::vec3(1, 5, 0));

    std::map<std::string, Json::Value> entries;
    const Json::Value document = review->WriteReviewJson();
    for (const Json::Value& entry : document["meshReview"])
        entries[entry["label"].asString()] = entry;
    EXPECT_EQ(entries["B"]["grade"], "Bad");
    EXPECT_GT(entries["B"]["reviewTime"].asFloat(), 0);
    ASSERT_EQ(entries["A"]["pointMarkers"].size(), 2u);
    EXPECT_EQ(entries["A"]["pointMarkers"][0]["direction_z"].asFloat(), 1);
    EXPECT_FALSE(entries["A"]["pointMarkers"][1].isMember("direction_z"));
}
