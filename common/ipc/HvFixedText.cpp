/*
 * Copies strings into and out of fixed byte fields that another process also reads, keeping each
 * stored text terminated.
 */
#include "HvFixedText.h"

#include <algorithm>
#include <cstring>

void HvFixedText::store(char *field, std::size_t fieldBytes, const std::string &text)
{
    if (fieldBytes == 0)
        return;
    // For a 258-byte field at most 257 characters are copied, leaving room for the terminator.
    const std::size_t n = std::min(text.size(), fieldBytes - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, fieldBytes - n);
}

std::string HvFixedText::read(const char *field, std::size_t fieldBytes)
{
    const void *end = std::memchr(field, 0, fieldBytes);
    const std::size_t n = end ? static_cast<const char *>(end) - field : fieldBytes;
    return std::string(field, n);
}
