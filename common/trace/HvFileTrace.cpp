/*
 * Writes one-line entries to the shared trace file and can start that file afresh with a block of
 * system information. Each writer asks openTrace for a file, and gets null unless HVTRACE is set
 * and a documents folder exists. It then prints a single line and closes the file at once, so
 * nothing stays open between calls. startHeader opens with "w" and so wipes earlier sessions,
 * while text, number and address append.
 */
#include "HvFileTrace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "HvSystemInfo.h"
#include "HvUserFolders.h"

namespace {

// Null whenever tracing is off, the path is empty or fopen fails; every caller treats null as
// "skip this line".
FILE *openTrace(const char *mode)
{
    if (!HvFileTrace::enabled())
        return nullptr;
    const std::string path = HvFileTrace::filePath();
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

} // namespace

bool HvFileTrace::enabled()
{
    return std::getenv("HVTRACE") != nullptr;
}

std::string HvFileTrace::filePath()
{
    const std::string documents = HvUserFolders::documents();
    return documents.empty() ? std::string() : documents + "/hvtrace.txt";
}

void HvFileTrace::text(const char *message, const char *value)
{
    if (FILE *file = openTrace("a")) {
        // Null pointers print as empty text, so text(nullptr, "x") still writes " - x".
        std::fprintf(file, "%s - %s\n", message ? message : "", value ? value : "");
        std::fclose(file);
    }
}

void HvFileTrace::number(const char *message, int value)
{
    if (FILE *file = openTrace("a")) {
        std::fprintf(file, "%s - %d\n", message ? message : "", value);
        std::fclose(file);
    }
}

void HvFileTrace::address(const char *message, const void *value)
{
    if (FILE *file = openTrace("a")) {
        // Sixteen upper-case digits, the same form the editor's in-memory trace uses.
        std::fprintf(file, "%s - %016" PRIXPTR "\n", message ? message : "", reinterpret_cast<uintptr_t>(value));
        std::fclose(file);
    }
}

void HvFileTrace::startHeader(const char *title)
{
    FILE *file = openTrace("w");
    if (!file)
        return;
    // The system values are gathered only after the file opened, so nothing is queried when
    // tracing is off.
    const HvSystemInfo info = HvSystemInfo::current();
    std::fprintf(file, "%s new session\n", title ? title : "");
    std::fprintf(file, "System Information:\n");
    std::fprintf(file, "===================\n");
    std::fprintf(file, "OEM ID: %u\n", info.oemId);
    std::fprintf(file, "Processor Architecture: %u\n", info.processorArchitecture);
    std::fprintf(file, "CPU Level: %u\n", info.processorLevel);
    std::fprintf(file, "CPU Revision: %u\n", info.processorRevision);
    std::fprintf(file, "Number of CPUs: %u\n", info.processorCount);
    std::fprintf(file, "Min Address: %lx\n", info.minimumAddress);
    std::fprintf(file, "Max Address: %lx\n", info.maximumAddress);
    std::fprintf(file, "Page size: %u\n", info.pageSize);
    std::fprintf(file, "Windows Version: %d.%d\n", info.systemMajor, info.systemMinor);
    std::fprintf(file, "===================\n");
    std::fclose(file);
}
