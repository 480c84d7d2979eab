/*
 * Writes two blocks of memory figures to the log at info level, one for the machine and one for
 * the graphics card. The RAM block works from a single status reading, so its figures agree with
 * one another, and it needs no graphics set-up. The VRAM block asks the driver through a helper,
 * which is why it depends on a current context. Both blocks end with the same cut line.
 */
#include "application/systemreport.h"

#include "platform/process.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrlog.h"

#include <cinttypes>

namespace
{
constexpr const char* k_endOfReport = "----------------8<--------------------------8<-----------------";

// Zero stands for "not reported": without the NVX extension the driver does not know these names,
// and asking would raise a GL error, so the query is skipped.
int QueryKilobytes(GLenum name)
{
    GLint kilobytes = 0;
    if (CheckExtension("GL_NVX_gpu_memory_info"))
        glGetIntegerv(name, &kilobytes);
    return kilobytes;
}
} // namespace

void LogMemoryReport()
{
    const Platform::MemoryStatus memory = Platform::GetMemoryStatus();
    const uint64_t used = memory.totalPhysical - memory.availablePhysical;

    Print(LogInfo, "-------------------------- RAM USAGE --------------------------");
    // Integer division rounds down: 16 units in total with 5 available gives 11 * 100 / 16 = 68.
    // The lower bound of 1 avoids a division by zero when the total is reported as 0.
    Print(LogInfo, "There is\t%" PRIu64 " percent of memory in use.",
          used * 100 / std::max<uint64_t>(memory.totalPhysical, 1));
    Print(LogInfo, "There are %" PRIu64 " total of physical memory.", memory.totalPhysical);
    Print(LogInfo, "There are %" PRIu64 " free of physical memory.", memory.availablePhysical);
    Print(LogInfo, "There are %" PRIu64 " total of paging file.", memory.totalSwap);
    Print(LogInfo, "There are %" PRIu64 " free of paging file.", memory.availableSwap);
    // Virtual memory is not a reading of its own but physical memory plus swap, here and in the
    // free figure below.
    Print(LogInfo, "There are %" PRIu64 " total of virtual memory.", memory.totalPhysical + memory.totalSwap);
    Print(LogInfo, "There are %" PRIu64 " free of virtual memory.", memory.availablePhysical + memory.availableSwap);
    Print(LogInfo, "There are 0 free of extended memory.");
    Print(LogInfo, "%s", k_endOfReport);
}

void LogGraphicsReport()
{
    Print(LogInfo, "OpenGL %s GLSL: %s", glGetString(GL_VERSION), glGetString(GL_SHADING_LANGUAGE_VERSION));

    const int dedicated = QueryKilobytes(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX);
    const int total = QueryKilobytes(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX);
    const int available = QueryKilobytes(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX);
    Print(LogInfo, "-------------------------- VRAM USAGE --------------------------");
    Print(LogInfo, "TGPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX\t %d kb.", dedicated);
    Print(LogInfo, "GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX %d Kb", total);
    Print(LogInfo, "GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX %d Kb", available);
    Print(LogInfo, "%s", k_endOfReport);
}
