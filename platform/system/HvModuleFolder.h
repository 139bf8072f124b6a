#ifndef HVMODULEFOLDER_H
#define HVMODULEFOLDER_H

#include <string>

// The folder of the module that holds this code: the executable, or the shared library it was
// linked into; symbolic links are resolved, so an installed symlink finds the real folder.
class HvModuleFolder
{
public:
    static std::string path();
};

#endif
