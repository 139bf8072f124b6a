/*
 * Chooses the store file in the order the class describes, checking only that each file exists,
 * not that it can be read.
 */
#include "HvRegistryLocation.h"

#include <cstdlib>
#include <unistd.h>

#include "HvModuleFolder.h"

std::string HvRegistryLocation::storePath()
{
    const char *env = std::getenv("HV_REGISTRY_FILE");
    // An empty HV_REGISTRY_FILE counts as unset.
    if (env && *env)
        return env;
    const std::string besideModule = HvModuleFolder::path() + "/" + fileName();
    if (access(besideModule.c_str(), F_OK) == 0)
        return besideModule;
    if (access(systemStorePath(), F_OK) == 0)
        return systemStorePath();
    return besideModule;
}
