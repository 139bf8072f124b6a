#ifndef HVUSERFOLDERS_H
#define HVUSERFOLDERS_H

#include <string>

// The user's folders for code without Qt, by the same XDG rules Qt follows.
class HvUserFolders
{
public:
    // $HOME, else the password database; empty when neither knows.
    static std::string home();
    // XDG_DOCUMENTS_DIR from the user-dirs file, else home + "/Documents"; empty without a home.
    static std::string documents();
};

#endif
