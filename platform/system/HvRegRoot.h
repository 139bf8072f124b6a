#ifndef HVREGROOT_H
#define HVREGROOT_H

// The root keys a registry path starts from; the store writes them by these names.
enum class HvRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

inline const char *hvRegRootName(HvRegRoot root)
{
    switch (root) {
    case HvRegRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case HvRegRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case HvRegRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case HvRegRoot::Users: return "HKEY_USERS";
    }
    return "";
}

#endif
