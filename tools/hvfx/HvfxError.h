#ifndef HVFXERROR_H
#define HVFXERROR_H

#include <stdexcept>
#include <string>

// A failure hvfx reports and ends on: the text for the user and the program's exit code.
class HvfxError : public std::runtime_error
{
public:
    enum { Failure = 1, Usage = 2 };

    explicit HvfxError(const std::string &text, int exitCode = Failure)
        : std::runtime_error(text)
        , m_exitCode(exitCode)
    {
    }
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

#endif
