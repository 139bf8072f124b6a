#ifndef REGISTRY_H
#define REGISTRY_H

#include <memory>
#include <string>
#include <vector>

#include "HvRegRoot.h"
#include "RegEntry.h"

class HvRegistryKey;

// Access rights asked for when a key is opened.
enum : unsigned {
    HV_KEY_QUERY_VALUE = 0x0001,
    HV_KEY_SET_VALUE = 0x0002,
    HV_KEY_CREATE_SUB_KEY = 0x0004,
    HV_KEY_READ = 0x20019,
    HV_KEY_WRITE = 0x20006,
    HV_KEY_ALL_ACCESS = 0xF003F
};

// Longest value name or string value, in bytes including the terminating zero.
constexpr size_t _MAX_REG_VALUE = 2048;

// One registry key with a cache of its values (CRegEntry). The values live in the registry
// store file (HvRegistryLocation); a broken precondition is reported through LastError()
// ("Registry: <condition>") and refused, never aborting the process.
class CRegistry
{
public:
    enum : unsigned {
        CREG_CREATE = 1,   // open keys with create-if-missing
        CREG_AUTOOPEN = 2, // keep no handle open between operations
        CREG_NOCACHE = 4,  // re-read all values before an entry is read
        CREG_LOADING = 8   // filling the cache: writes are suppressed
    };

    explicit CRegistry(unsigned flags = 0);
    ~CRegistry();
    CRegistry(const CRegistry &) = delete;
    CRegistry &operator=(const CRegistry &) = delete;

    bool Open(const std::string &subKey, HvRegRoot root = HvRegRoot::LocalMachine,
              unsigned access = HV_KEY_QUERY_VALUE, bool keepCache = false);
    void Close();
    bool IsOpen() const { return m_hKey != nullptr; }

    // The cached entry of that name (case-insensitive, newest first), or a new empty one;
    // the empty name is the key's default value.
    CRegEntry &operator[](const std::string &name);
    size_t Count() const { return m_entries.size(); }
    CRegEntry *GetAt(size_t index) const { return index < m_entries.size() ? m_entries[index].get() : nullptr; }

    // Reads every value of the key into the cache.
    bool Refresh();

    unsigned Flags() const { return m_flags; }
    const std::string &SubKey() const { return m_subKey; }
    const std::string &LastError() const { return m_lastError; }

private:
    friend class CRegEntry;
    bool WriteValue(const HvRegistryValue &value);
    void Fail(const std::string &text) { m_lastError = text; }
    bool OpenHandle(unsigned access);
    bool Fill();

    std::unique_ptr<HvRegistryKey> m_hKey;
    HvRegRoot m_root = HvRegRoot::LocalMachine;
    std::string m_subKey;
    unsigned m_flags;
    std::vector<std::unique_ptr<CRegEntry>> m_entries;
    unsigned m_access = HV_KEY_QUERY_VALUE;
    std::string m_lastError;
};

#endif
