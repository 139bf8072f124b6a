/*
 * Fills HvSystemInfo from uname, /proc/cpuinfo, sysconf and /proc/sys/vm/mmap_min_addr. Each
 * source has its own fallback, so a missing source leaves defaults instead of failing. The
 * architecture code taken from uname also picks the address width used for maximumAddress.
 */
#include "HvSystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Maps uname's machine name to the codes in HvSystemInfo. Any "arm" name other than aarch64 gives
// 5, and "i386" to "i686" give 0 because the second character is not checked.
unsigned architectureCode(const char *machine)
{
    if (std::strcmp(machine, "x86_64") == 0)
        return 9;
    if (std::strcmp(machine, "aarch64") == 0)
        return 12;
    if (std::strncmp(machine, "arm", 3) == 0)
        return 5;
    if (machine[0] == 'i' && std::strcmp(machine + 2, "86") == 0)
        return 0;
    return 0xFFFF;
}

// "cpu family", "model" and "stepping" of the first processor in /proc/cpuinfo.
void readCpuInfo(HvSystemInfo &info)
{
    std::ifstream file("/proc/cpuinfo");
    unsigned model = 0, stepping = 0;
    std::string line;
    // The first blank line ends the first processor's block, so later processors are not read.
    while (std::getline(file, line) && !line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The key is the text before the colon with trailing blanks cut, since cpuinfo pads names
        // with tabs; "model\t\t: 158" gives "model" and 158.
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const unsigned value = unsigned(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
        if (key == "cpu family")
            info.processorLevel = value;
        else if (key == "model")
            model = value;
        else if (key == "stepping")
            stepping = value;
    }
    // Model 158 and stepping 10 give 0x9E0A.
    info.processorRevision = (model << 8) | (stepping & 0xFF);
}

unsigned long mmapMinimum(unsigned long pageSize)
{
    std::ifstream file("/proc/sys/vm/mmap_min_addr");
    unsigned long value = 0;
    // When the file cannot be read, one page is taken as the lowest mappable address.
    return (file >> value) ? value : pageSize;
}

} // namespace

HvSystemInfo HvSystemInfo::current()
{
    HvSystemInfo info;
    utsname names {};
    if (uname(&names) == 0) {
        info.processorArchitecture = architectureCode(names.machine);
        // Takes the first two numbers of the kernel release, so "6.5.0" gives 6 and 5; a number
        // that is not found stays 0.
        std::sscanf(names.release, "%d.%d", &info.systemMajor, &info.systemMinor);
    }
    readCpuInfo(info);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    info.processorCount = online > 0 ? unsigned(online) : 1;
    const long page = sysconf(_SC_PAGESIZE);
    info.pageSize = page > 0 ? unsigned(page) : 4096;
    info.minimumAddress = mmapMinimum(info.pageSize);
    // 47-bit user address space of x86-64 and 48-bit of ARM64, less the guard page at its top.
    const unsigned bits = info.processorArchitecture == 12 ? 48 : sizeof(void *) == 8 ? 47 : 31;
    // On x86-64 with 4096-byte pages this is 2^47 - 4097, that is 0x7FFFFFFFEFFF.
    info.maximumAddress = (1UL << bits) - info.pageSize - 1;
    return info;
}
