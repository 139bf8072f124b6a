#ifndef HVCFILE_H
#define HVCFILE_H

#include <cstdio>
#include <string>

// An open C stream for the codec libraries, closed on every exit path.
class HvCFile
{
public:
    // Throws HvImageFileError naming the path and the system's reason.
    HvCFile(const std::string &path, const char *mode);
    ~HvCFile();
    HvCFile(const HvCFile &) = delete;
    HvCFile &operator=(const HvCFile &) = delete;

    FILE *get() const { return m_file; }
    // Flushes and closes; throws when the data did not reach the file.
    void close();

private:
    std::string m_path;
    FILE *m_file = nullptr;
};

#endif
