#ifndef HVSHMCONFIG_H
#define HVSHMCONFIG_H

// Include before any Boost.Interprocess header (CHVIPC.h does).
//
// The hand-off objects are files in a folder both processes agree on, kept private to the user.
// Boost.Interprocess builds such objects from its shared-folder hook, but on this platform it
// would use POSIX shm_open names instead, which ignore the hook. Switching off that detection
// selects its file-backed objects, whose folder comes from get_shared_dir (HvSharedDirHook.cpp).

#if defined(BOOST_INTERPROCESS_SHARED_MEMORY_OBJECT_HPP) || defined(BOOST_INTERPROCESS_DETAIL_SHARED_DIR_HELPERS_HPP)
#error "HvShmConfig.h must come before Boost.Interprocess's shared memory headers"
#endif

#ifndef BOOST_INTERPROCESS_SHARED_DIR_FUNC
#define BOOST_INTERPROCESS_SHARED_DIR_FUNC
#endif

#include <boost/interprocess/detail/workaround.hpp>
#undef BOOST_INTERPROCESS_POSIX_SHARED_MEMORY_OBJECTS

#endif // HVSHMCONFIG_H
