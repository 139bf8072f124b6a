#ifndef HVSHAREDFOLDER_H
#define HVSHAREDFOLDER_H

#include <string>

// The folder that holds the hand-off objects, agreed by the host plug-in and the editor:
// $TMP (else the system temporary folder) + "/boost_interprocess_" + $USERNAME is the base folder,
// and the objects live in its "Halvane_IPC" subfolder. Both folders are kept private to the user,
// because the objects carry the user's photo.
class HvSharedFolder
{
public:
    static std::string baseFolder();
    static std::string segmentFolder();

    // Creates both folders when missing (mode 0700), refuses a folder that is a symbolic link or
    // belongs to another user, tightens the mode of one of ours that others could enter, and
    // deletes the user's own entries in the base folder other than "Halvane_IPC" (leftovers of
    // earlier runs). Returns the segment folder. Throws boost::interprocess::interprocess_exception
    // with a readable text when the folders cannot be made safe.
    static std::string prepare();
};

#endif // HVSHAREDFOLDER_H
