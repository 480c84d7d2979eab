/*
 * Checks two effects drawn through GeometryRenderer: the avatar's faces and the confetti burst.
 * The avatar is rendered and its pictures are compared by the number of differing or lit pixels,
 * which needs graphics. The confetti test only reads the vertex list that the emitter fills, so it
 * creates no programs and opens no picture.
 */
#include "geometryrenderer/confettiemitter.h"
#include "geometryrenderer/geometryrenderer.h"
#include "support/graphics/gltest.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using AvatarTest = GLTest;

TEST_F(AvatarTest, EveryEmotionHasAFaceOfItsOwn)
{
    GeometryRenderer renderer;
    renderer.CreatePrograms();
    // Reverses x and swaps y with z. The determinant is 1, so this turns the avatar without
    // mirroring it.
    const glm::mat4 facingTheCamera(glm::mat3(-1, 0, 0, 0, 0, 1, 0, 1, 0));
    const auto draw = [&](int emotion, float mouth, bool showFace = true) {
        BeginPicture({200, 200}, {0, 0, 0, 1}, true);
        renderer.Reset(false);
        renderer.DrawAvatar({255, 120, 40}, facingTheCamera, mouth, showFace, emotion);
        renderer.DrawIdentity(MakeCamera({0.05f, -0.5f, 0.05f}, {0, 0, 0.04f}));
        return ReadPicture();
    };

    std::vector<Picture> faces;
    for (int emotion = 0; emotion <= GeometryRenderer::Inactive; ++emotion)
    {
        const Picture face = draw(emotion, 0.5f);
        face.Save("avatar" + std::to_string(emotion));
        // Each face is compared with all earlier ones, which covers every pair once.
        for (const Picture& other : faces)
            EXPECT_GT(face.CountDifferent(other), 30) << emotion;
        faces.push_back(face);
    }
    // An emotion out of range falls back to the first face, and below a mouth value of 9 is
    // limited to 1.
    EXPECT_EQ(draw(17, 0.5f).CountDifferent(faces[0]), 0);
    EXPECT_GT(draw(0, 0).CountDifferent(faces[0]), 30);
    EXPECT_EQ(draw(0, 9).CountDifferent(draw(0, 1)), 0);
    EXPECT_LT(draw(0, 0, false).CountLit(), faces[0].CountLit() / 2);
}

TEST(Confetti, BurstsFromItsOriginAndEndsBelowTheFloor)
{
    GeometryRenderer renderer;
    // A reference into the renderer, so it shows the current vertices after every update and
    // reset.
    const auto& pieces = renderer.GetLists().vertices;
    ConfettiEmitter emitter({1, 2, 1}, {0, 3, 0});
    EXPECT_FALSE(emitter.Update(renderer, 0));
    ASSERT_EQ(pieces.size(), 20u);
    EXPECT_EQ(pieces[7].position, glm::vec3(1, 2, 1));
    EXPECT_EQ(pieces[1].color, glm::u8vec4(0xff, 0x00, 0xb6, 255));

    // After a second the speed is 100^0.8 + 10, and the last piece is at 1 + 0.1 * 0.25 * 49.81 - 0.294.
    renderer.Reset(false);
    EXPECT_FALSE(emitter.Update(renderer, 1));
    EXPECT_NEAR(pieces.back().position.z, 1.9513f, 1e-3f);
    // The pieces fly along y by 0.1 * 49.81 = 4.981, whatever the length 3 of the direction given.
    // The spread is a quarter of that, about 1.245, and stays within the tolerance.
    for (const GeometryRenderer::Vertex& piece : pieces)
        EXPECT_NEAR(piece.position.y, 2 + 4.981f, 1.25f);

    renderer.Reset(false);
    // True reports that the burst is over, and no pieces are added any more.
    EXPECT_TRUE(emitter.Update(renderer, 3));
    EXPECT_TRUE(pieces.empty());
}
} // namespace
