#ifndef HVREGISTRYLOCATION_H
#define HVREGISTRYLOCATION_H

#include <string>

// Where the registry store file is: $HV_REGISTRY_FILE when set, else "hvregistry.reg" beside the
// running module when it exists there, else the system-wide file when that exists, else the
// module's (so that a key created with the create flag lands beside the module).
class HvRegistryLocation
{
public:
    static std::string storePath();
    static const char *systemStorePath() { return "/etc/halvaneglinteffects/hvregistry.reg"; }
    static const char *fileName() { return "hvregistry.reg"; }
};

#endif
