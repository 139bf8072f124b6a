/*
 * Builds the hand-off folder path from environment variables and makes the base and segment
 * folders private before Boost.Interprocess uses them. prepare checks the base folder, clears the
 * user's leftovers in it, then checks the segment folder. The segment subfolder is skipped by name
 * during the clean-up, so the segment objects inside it survive.
 */
#include "HvSharedFolder.h"

#include <boost/interprocess/exceptions.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSegmentSubfolder[] = "Halvane_IPC";

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

[[noreturn]] void refuse(const std::string &path, const std::string &why)
{
    throw boost::interprocess::interprocess_exception(
        ("hand-off folder " + path + ": " + why).c_str());
}

// The folder must be ours alone: anybody else able to enter it could read or replace the photo.
void makePrivateFolder(const std::string &path)
{
    // EEXIST is accepted; the checks below then decide whether the existing entry can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(path, std::strerror(errno));
    // O_NOFOLLOW makes a symbolic link fail with ELOOP instead of being entered, and the checks
    // below run on the opened folder itself, not on a path that could be swapped.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            refuse(path, "is a symbolic link or not a folder");
        refuse(path, std::strerror(errno));
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    // errno is saved before close can change it.
    const int statError = errno;
    if (!statted) {
        ::close(fd);
        refuse(path, std::strerror(statError));
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        refuse(path, "belongs to another user");
    }
    // Only a mode other than exactly 0700 is changed, so 0750 becomes 0700; a failing fchmod
    // refuses the folder.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int chmodError = errno;
        ::close(fd);
        refuse(path, std::strerror(chmodError));
    }
    ::close(fd);
}

// Best effort: a leftover that cannot be deleted must not stop a hand-off. Only the user's own
// entries go, and symbolic links are removed as links, never followed.
void removeOwnLeftovers(const std::string &base)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(base.c_str()), ::closedir);
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == kSegmentSubfolder)
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW stats a link itself, so a link owned by the user is removed as a
        // link and one owned by another user is left alone.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid())
            continue;
        std::error_code ignored;
        // Errors go to ignored, so an entry that cannot be removed is skipped and the loop goes
        // on.
        std::filesystem::remove_all(std::filesystem::path(base) / name, ignored);
    }
}

} // namespace

std::string HvSharedFolder::baseFolder()
{
    std::string temp = environment("TMP");
    if (temp.empty())
        temp = environment("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    // With TMP and TMPDIR unset and USERNAME set to x this gives /tmp/boost_interprocess_x; an
    // unset USERNAME leaves the name ending in an underscore.
    return temp + "/boost_interprocess_" + environment("USERNAME");
}

std::string HvSharedFolder::segmentFolder()
{
    return baseFolder() + "/" + kSegmentSubfolder;
}

std::string HvSharedFolder::prepare()
{
    const std::string base = baseFolder();
    makePrivateFolder(base);
    removeOwnLeftovers(base);
    const std::string segments = segmentFolder();
    makePrivateFolder(segments);
    return segments;
}
