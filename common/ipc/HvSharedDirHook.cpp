#include "HvShmConfig.h"

#include "HvSharedFolder.h"

#include <boost/interprocess/detail/shared_dir_helpers.hpp>

// Boost.Interprocess asks this for the folder on every create, open and remove, so the folder
// rule and its clean-up of leftovers run before each of them.
void boost::interprocess::ipcdetail::get_shared_dir(std::string &shared_dir)
{
    shared_dir = HvSharedFolder::prepare();
}
