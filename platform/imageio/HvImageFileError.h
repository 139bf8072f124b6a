#ifndef HVIMAGEFILEERROR_H
#define HVIMAGEFILEERROR_H

#include <stdexcept>
#include <string>

// A file that cannot be read or written; what() is the text shown to the user.
class HvImageFileError : public std::runtime_error
{
public:
    explicit HvImageFileError(const std::string &text) : std::runtime_error(text) {}
};

#endif
