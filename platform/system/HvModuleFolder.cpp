/*
 * Finds the folder of the file that holds HvModuleFolder::path. It asks dladdr which loaded file
 * contains that function's address, resolves it with realpath, or else with /proc/self/exe, and
 * cuts off the file name.
 */
#include "HvModuleFolder.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {
std::string resolved(const char *file)
{
    char buf[PATH_MAX];
    if (file && *file && realpath(file, buf))
        return buf;
    // The main program may be listed without a usable path; the kernel knows it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    return buf;
}
} // namespace

std::string HvModuleFolder::path()
{
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void *>(&HvModuleFolder::path), &info) != 0;
    const std::string file = resolved(found ? info.dli_fname : nullptr);
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // A module directly in the root folder yields "/" rather than an empty string.
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}
