/*
 * Gives one key of the store a handle. open() and write() each load the whole store into a fresh
 * HvRegistryFile, find or add the key and save the file, so each write starts from the file as it
 * is now. m_values is a copy of the key's values after the last successful open or write.
 */
#include "HvRegistryKey.h"

#include <unistd.h>

#include "HvRegistryFile.h"

HvRegistryKey::HvRegistryKey(std::string storePath, HvRegRoot root, const std::string &subKey)
    : m_storePath(std::move(storePath)),
      m_keyPath(HvRegistryFile::normalizedPath(std::string(hvRegRootName(root)) + "\\" + subKey))
{
}

bool HvRegistryKey::loadStore(HvRegistryFile &file, bool missingIsEmpty, std::string &error) const
{
    // Only a missing file counts as empty; a file that exists but cannot be read or parsed still
    // fails.
    if (missingIsEmpty && access(m_storePath.c_str(), F_OK) != 0)
        return true;
    return file.load(m_storePath, error);
}

bool HvRegistryKey::open(bool create, std::string &error)
{
    m_values.clear();
    HvRegistryFile file;
    if (!loadStore(file, create, error))
        return false;
    if (HvRegistryFile::Key *key = file.findKey(m_keyPath)) {
        m_values = key->values;
        return true;
    }
    if (!create) {
        error = "no key " + m_keyPath + " in " + m_storePath;
        return false;
    }
    // The new, empty key is saved at once, which also creates a missing store file.
    file.addKey(m_keyPath);
    return file.save(m_storePath, error);
}

bool HvRegistryKey::write(const HvRegistryValue &value, std::string &error)
{
    HvRegistryFile file;
    if (!loadStore(file, true, error))
        return false; // a damaged store is never overwritten
    HvRegistryFile::Key *key = file.findKey(m_keyPath);
    if (!key)
        key = &file.addKey(m_keyPath);
    HvRegistryFile::setValue(*key, value);
    if (!file.save(m_storePath, error))
        return false;
    // The copy is taken only after the save succeeds, so m_values never shows a value that was not
    // written.
    m_values = key->values;
    return true;
}
