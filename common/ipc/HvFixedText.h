#ifndef HVFIXEDTEXT_H
#define HVFIXEDTEXT_H

#include <cstddef>
#include <string>

// Narrow, zero-terminated texts in fixed-size fields of the hand-off records.
class HvFixedText
{
public:
    // Writes text cut to fieldBytes - 1 characters, zero-filling the rest of the field so no
    // stale bytes of an earlier, longer text remain.
    static void store(char *field, std::size_t fieldBytes, const std::string &text);
    // Reads up to the terminator, or the whole field when another process left none.
    static std::string read(const char *field, std::size_t fieldBytes);
};

#endif // HVFIXEDTEXT_H
