#include "HvImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HvCFile.h"
#include "HvImageFileError.h"
#include "HvJpegCodec.h"
#include "HvPngCodec.h"
#include "HvTiffCodec.h"

namespace {

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

void writeFormat(const HvRasterImage &image, const std::string &path, HvImageFileFormat format)
{
    switch (format) {
    case HvImageFileFormat::Png: HvPngCodec::write(image, path); return;
    case HvImageFileFormat::Jpeg: HvJpegCodec::write(image, path); return;
    case HvImageFileFormat::Tiff: HvTiffCodec::write(image, path); return;
    case HvImageFileFormat::Unknown: break;
    }
    throw HvImageFileError("Cannot tell which image format to write for " + path + ".");
}

// The file the path finally names, so a link keeps pointing at the photo it named.
std::string resolvedTarget(const std::string &path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void syncFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (!synced)
        throw HvImageFileError(systemError("Cannot write", path));
}

} // namespace

HvImageFileFormat HvImageFile::formatOfContent(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw HvImageFileError(systemError("Cannot open", path));
    if (!S_ISREG(info.st_mode))
        throw HvImageFileError("Cannot open " + path + ": it is not a file.");
    HvCFile file(path, "rb");
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return HvImageFileFormat::Png;
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return HvImageFileFormat::Jpeg;
    if (got >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0
                     || std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0))
        return HvImageFileFormat::Tiff;
    return HvImageFileFormat::Unknown;
}

HvImageFileFormat HvImageFile::formatOfSuffix(const std::string &path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return HvImageFileFormat::Unknown;
    std::string suffix = path.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (suffix == "png")
        return HvImageFileFormat::Png;
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe")
        return HvImageFileFormat::Jpeg;
    if (suffix == "tif" || suffix == "tiff")
        return HvImageFileFormat::Tiff;
    return HvImageFileFormat::Unknown;
}

HvRasterImage HvImageFile::read(const std::string &path)
{
    switch (formatOfContent(path)) {
    case HvImageFileFormat::Png: return HvPngCodec::read(path);
    case HvImageFileFormat::Jpeg: return HvJpegCodec::read(path);
    case HvImageFileFormat::Tiff: return HvTiffCodec::read(path);
    case HvImageFileFormat::Unknown: break;
    }
    throw HvImageFileError(path + " is not a PNG, JPEG or TIFF image.");
}

void HvImageFile::write(const HvRasterImage &image, const std::string &path)
{
    const HvImageFileFormat format = image.metadata.format != HvImageFileFormat::Unknown ? image.metadata.format
                                                                                          : formatOfSuffix(path);
    const std::string target = resolvedTarget(path);
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        throw HvImageFileError(systemError("Cannot write beside", target));
    // The new file gets the permissions of the one it replaces, or the usual ones for a new file.
    struct stat old {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    const bool prepared = fchmod(fd, mode) == 0;
    close(fd);
    try {
        if (!prepared)
            throw HvImageFileError(systemError("Cannot write", temporary));
        writeFormat(image, temporary, format);
        syncFile(temporary);
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            throw HvImageFileError(systemError("Cannot replace", target));
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
}
