/*
 * Fills 3D textures in a batch of jobs shared with worker threads, reads them back in the test's
 * own context once Run has returned, and checks that a throwing job neither stops the rest of its
 * batch nor spoils the next.
 */
#include "support/graphics/gltest.h"
#include "zrframework/zrgl/contextworkers.h"

namespace
{
using ContextWorkers = GLTest;

constexpr int k_side = 16;
constexpr size_t k_texels = k_side * k_side * k_side;

GLuint MakeFilledTexture(uint16_t value)
{
    const std::vector<uint16_t> texels(k_texels, value);
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_3D, 1, &name);
    glTextureStorage3D(name, 1, GL_R16, k_side, k_side, k_side);
    glTextureSubImage3D(name, 0, 0, 0, 0, k_side, k_side, k_side, GL_RED, GL_UNSIGNED_SHORT, texels.data());
    return name;
}

TEST_F(ContextWorkers, TexturesFilledSideBySideShowTheirTexelsHere)
{
    ZR::ContextWorkers workers(3);
    ASSERT_EQ(workers.GetWorkerCount(), 3);

    // The caller takes the first job and holds it until a worker has started another, so both must have worked.
    std::mutex mutex;
    std::condition_variable started;
    bool isSecondStarted = false;
    std::vector<GLuint> names(12);
    workers.Run(names.size(), [&](size_t i) {
        std::unique_lock lock(mutex);
        // The wait gives up the mutex, so a job on another thread can set the flag. The ten
        // seconds keep a run in which no worker starts from hanging, and leave the flag false for
        // the check after the batch.
        if (i == 0)
            started.wait_for(lock, std::chrono::seconds(10), [&] { return isSecondStarted; });
        else
            isSecondStarted = true;
        started.notify_all();
        // Unlocked before the upload so that jobs can fill their textures at the same time; names
        // needs no lock, as each job writes its own element.
        lock.unlock();
        names[i] = MakeFilledTexture(uint16_t(1000 + i));
    });
    EXPECT_TRUE(isSecondStarted);

    for (size_t i = 0; i < names.size(); ++i)
    {
        std::vector<uint16_t> texels(k_texels);
        glGetTextureImage(names[i], 0, GL_RED, GL_UNSIGNED_SHORT, GLsizei(k_texels * sizeof(uint16_t)), texels.data());
        EXPECT_EQ(std::ranges::count(texels, 1000 + i), k_texels) << "texture " << i;
        glDeleteTextures(1, &names[i]);
    }
}

TEST_F(ContextWorkers, AFailedJobIsThrownOnceTheOthersAreDone)
{
    for (const int workerCount : {0, 2})
    {
        ZR::ContextWorkers workers(workerCount);
        std::atomic<int> done = 0;
        const auto job = [&](size_t i) {
            if (i == 3)
                throw std::runtime_error("no room");
            ++done;
        };
        EXPECT_THROW(workers.Run(10, job), std::runtime_error);
        // Job 3 of the 10 throws before it counts, which leaves 9, those after it included.
        EXPECT_EQ(done, 9) << workerCount << " workers";

        done = 0;
        workers.Run(5, [&](size_t) { ++done; });
        EXPECT_EQ(done, 5) << "the workers take the next batch";
    }
}
} // namespace
