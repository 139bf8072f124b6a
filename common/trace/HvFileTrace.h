#ifndef HVFILETRACE_H
#define HVFILETRACE_H

#include <string>

// The trace file "hvtrace.txt" in the user's documents folder, shared by the editor and the
// host plug-in. Nothing is written unless the environment variable HVTRACE exists; every line
// opens the file, appends and closes it, so both processes can write during a hand-off. Every
// failure drops the line silently.
class HvFileTrace
{
public:
    static bool enabled();
    // Empty when there is no documents folder.
    static std::string filePath();

    static void text(const char *message, const char *value);
    static void number(const char *message, int value);
    static void address(const char *message, const void *value);

    // Starts the file afresh with the entry title and the system information block.
    static void startHeader(const char *title);
};

#endif
