#ifndef HVASCIICASE_H
#define HVASCIICASE_H

#include <string>

// Registry key paths and value names compare without regard to letter case.
class HvAsciiCase
{
public:
    static char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

    static bool equal(const std::string &a, const std::string &b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (lower(a[i]) != lower(b[i]))
                return false;
        return true;
    }
};

#endif
