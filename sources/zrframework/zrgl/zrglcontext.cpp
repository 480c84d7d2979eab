/*
 * Answers questions about the driver and keeps two process-wide atomics: a count of forgotten
 * contexts, which marks object names as stale, and the video memory allowance. Extension checks go
 * through one list, read from the driver at the first check made with a context and kept from then
 * on. The memory query uses that list to choose a vendor's counter, then weighs the answer against
 * the allowance.
 */
#include "zrframework/zrgl/zrglcontext.h"

#include "platform/console.h"
#include "platform/process.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace
{
using ExtensionSet = std::set<std::string, std::less<>>;

/// A driver without a memory query keeps its textures in RAM, beside the decoded blocks they were made from.
constexpr double k_defaultShareOfFreeRam = 0.25;

std::atomic<uint32_t> s_contextGeneration = 0;
std::atomic<int64_t> s_videoMemoryAllowance = 0;

ExtensionSet ListExtensions()
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    Print(LogInfo, "Available OpenGL extensions:");

    ExtensionSet extensions;
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        extensions.insert(name);
        Print(LogInfo, "\t- %s", name);
    }
    return extensions;
}

const char* GetErrorName(GLenum error)
{
    // In the order of the error codes, which run without a gap from GL_INVALID_ENUM (0x0500) to
    // GL_CONTEXT_LOST (0x0507), so the code less 0x0500 is the index. The subtraction is unsigned:
    // a lower code wraps to a huge index and fails the same range test.
    constexpr const char* k_names[] = {"GL_INVALID_ENUM",
                                       "GL_INVALID_VALUE",
                                       "GL_INVALID_OPERATION",
                                       "GL_STACK_OVERFLOW",
                                       "GL_STACK_UNDERFLOW",
                                       "GL_OUT_OF_MEMORY",
                                       "GL_INVALID_FRAMEBUFFER_OPERATION",
                                       "GL_CONTEXT_LOST"};
    const GLenum index = error - GL_INVALID_ENUM;
    return index < std::size(k_names) ? k_names[index] : "Unknown error";
}

std::optional<int64_t> AskDriverForFreeMemory()
{
    // The ATI query writes four integers, so a single one would be overrun; the NVX query fills
    // only the first. Both count in KiB.
    GLint kibibytes[4] = {};
    if (CheckExtension("GL_NVX_gpu_memory_info"))
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, kibibytes);
    else if (CheckExtension("GL_ATI_meminfo"))
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kibibytes);
    else
        return std::nullopt;
    // Widened before multiplying: 4 GiB is 4194304 KiB, and that times 1024 overflows 32 bits.
    return int64_t(kibibytes[0]) * 1024;
}

int64_t GetDefaultAllowance()
{
    // Measured once: a figure that shrank as textures fill the RAM would count them twice.
    static const auto bytes = int64_t(k_defaultShareOfFreeRam * double(Platform::GetMemoryStatus().availablePhysical));
    return bytes;
}
} // namespace

bool CheckExtension(const char* extension)
{
    static std::mutex mutex;
    static std::optional<ExtensionSet> extensions;

    const std::lock_guard lock(mutex);
    // Without a context the list stays unset rather than empty, so a later call tries again.
    if (!extensions && ZR::HasGLContext())
        extensions = ListExtensions();
    return extensions && extension && extensions->contains(extension);
}

bool HasGeometryShaders() { return CheckExtension("GL_ARB_geometry_shader4"); }

bool HasSPIRV() { return CheckExtension("GL_ARB_gl_spirv") && CheckExtension("GL_ARB_spirv_extensions"); }

bool HasShader4() { return CheckExtension("GL_EXT_gpu_shader4"); }

bool CheckGLError(bool print)
{
    bool failed = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        failed = true;
        if (print)
            Print(LogGraphics, "%s", GetErrorName(error));
        if (error == GL_CONTEXT_LOST)
            break; // Some drivers repeat it for ever.
    }
    return failed;
}

int SetConsoleColor(int text, int background)
{
    // The second value is the high byte, as hosts have always passed it: it can underline, but not colour.
    return Platform::SetConsoleAttribute(uint16_t(text | background << 8)) ? 1 : 0;
}

namespace ZR
{
bool HasGLContext()
{
    // The one call that can be resolved, and answers, without a context.
    return glGetString(GL_VERSION) != nullptr;
}

void ForgetGLContext() { ++s_contextGeneration; }

uint32_t GetGLContextGeneration() { return s_contextGeneration; }

int64_t GetFreeVideoMemory(int64_t residentBytes)
{
    const std::optional<int64_t> reported = AskDriverForFreeMemory();
    // The allowance is read once so that the test and the sum agree if another thread sets it.
    // With an allowance of 1000, 300 resident and 500 reported, the result is min(700, 500) = 500;
    // with nothing reported it is min(700, 1000) = 700.
    if (const int64_t allowance = s_videoMemoryAllowance; allowance > 0)
        return std::min(allowance - residentBytes, reported.value_or(allowance));
    // The driver's figure already leaves out what is resident, so only the default has it
    // subtracted.
    return reported ? *reported : GetDefaultAllowance() - residentBytes;
}

void SetVideoMemoryAllowance(int64_t bytes) { s_videoMemoryAllowance = bytes; }
} // namespace ZR
