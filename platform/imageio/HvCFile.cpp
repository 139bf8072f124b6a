#include "HvCFile.h"

#include <cerrno>
#include <cstring>

#include "HvImageFileError.h"

HvCFile::HvCFile(const std::string &path, const char *mode) : m_path(path)
{
    m_file = std::fopen(path.c_str(), mode);
    if (!m_file)
        throw HvImageFileError("Cannot open " + path + ": " + std::strerror(errno));
}

HvCFile::~HvCFile()
{
    if (m_file)
        std::fclose(m_file);
}

void HvCFile::close()
{
    FILE *file = m_file;
    m_file = nullptr;
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
        throw HvImageFileError("Cannot write " + m_path + ": " + std::strerror(errno));
}
