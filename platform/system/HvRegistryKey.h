#ifndef HVREGISTRYKEY_H
#define HVREGISTRYKEY_H

#include <string>
#include <vector>

#include "HvRegRoot.h"
#include "HvRegistryValue.h"

// An open key of the registry store: the values it had when opened, and writes that go back to
// the store file at once (read again, changed, replaced atomically, so other keys and values
// written meanwhile are kept).
class HvRegistryKey
{
public:
    HvRegistryKey(std::string storePath, HvRegRoot root, const std::string &subKey);

    // Reads the store; with `create` a missing key (or store file) is made and written.
    bool open(bool create, std::string &error);
    const std::vector<HvRegistryValue> &values() const { return m_values; }
    bool write(const HvRegistryValue &value, std::string &error);

    const std::string &storePath() const { return m_storePath; }
    const std::string &keyPath() const { return m_keyPath; }

private:
    // Loads the store; a missing file counts as an empty store only when `missingIsEmpty`.
    bool loadStore(class HvRegistryFile &file, bool missingIsEmpty, std::string &error) const;

    std::string m_storePath;
    std::string m_keyPath;
    std::vector<HvRegistryValue> m_values;
};

#endif
