#include "aws/threadexecutor.h"
#include "support/base/fewthreads.h"

#include <gtest/gtest.h>

namespace
{
TEST(PooledThreadExecutor, ServesWithTheThreadsThatTheSystemCouldStart)
{
    ExpectAPoolServesWithTheThreadsThatTheSystemCouldStart([](int threads, std::function<void()> task) {
        auto pool = std::make_shared<Aws::Utils::Threading::PooledThreadExecutor>(threads);
        pool->Submit(std::move(task));
        return std::shared_ptr<void>(pool);
    });
}
} // namespace
