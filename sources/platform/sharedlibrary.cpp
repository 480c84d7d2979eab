#include "platform/sharedlibrary.h"

#include <dlfcn.h>

namespace Platform
{
void ShareSymbolsOfLibrary(const void* address)
{
    if (Dl_info library; dladdr(address, &library) != 0)
        dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_GLOBAL);
}
} // namespace Platform
