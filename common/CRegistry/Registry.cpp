/*
 * Manages one key's handle and a cache of CRegEntry objects. Open records the root and the subkey,
 * then Fill opens a handle and loads every stored value through operator[] and Set, with
 * CREG_LOADING raised so nothing is written back. Under CREG_AUTOOPEN no handle outlives an
 * operation: each fill or write opens one and closes it afterwards. Errors are kept in m_lastError
 * and the call returns false.
 */
#include "Registry.h"

#include "HvAsciiCase.h"
#include "HvRegistryKey.h"
#include "HvRegistryLocation.h"

CRegistry::CRegistry(unsigned flags) : m_flags(flags) {}

CRegistry::~CRegistry() = default;

bool CRegistry::OpenHandle(unsigned access)
{
    // Dropping the old handle first means a failed open leaves the registry closed rather than
    // holding the previous key.
    m_hKey.reset();
    auto key = std::make_unique<HvRegistryKey>(HvRegistryLocation::storePath(), m_root, m_subKey);
    std::string error;
    if (!key->open(m_flags & CREG_CREATE, error)) {
        Fail(error);
        return false;
    }
    m_access = access;
    m_hKey = std::move(key);
    return true;
}

bool CRegistry::Open(const std::string &subKey, HvRegRoot root, unsigned access, bool keepCache)
{
    // The cache survives only when the same root and subkey (ASCII case-insensitive) are reopened,
    // or when the caller asks for it. Otherwise the old key's entries are discarded.
    if (!keepCache && (root != m_root || !HvAsciiCase::equal(subKey, m_subKey)))
        m_entries.clear();
    m_root = root;
    m_subKey = subKey;
    Close();
    if (m_flags & CREG_AUTOOPEN)
        access = HV_KEY_QUERY_VALUE | HV_KEY_CREATE_SUB_KEY;
    if (m_flags & CREG_CREATE)
        access |= HV_KEY_CREATE_SUB_KEY;
    m_access = access;
    // With keepCache a handle is opened but no values are read; otherwise Fill reads them all.
    const bool ok = keepCache ? OpenHandle(access) : Fill();
    if (m_flags & CREG_AUTOOPEN)
        Close();
    return ok;
}

void CRegistry::Close()
{
    m_hKey.reset();
}

CRegEntry &CRegistry::operator[](const std::string &name)
{
    std::string limited = name;
    if (limited.size() >= _MAX_REG_VALUE) {
        Fail("Registry: nValueNameLen <= _MAX_REG_VALUE");
        limited.resize(_MAX_REG_VALUE - 1);
    }
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (HvAsciiCase::equal((*it)->Name(), limited))
            return **it;
    m_entries.push_back(std::unique_ptr<CRegEntry>(new CRegEntry(this, limited)));
    return *m_entries.back();
}

bool CRegistry::Refresh()
{
    if (!m_hKey && !(m_flags & CREG_AUTOOPEN)) {
        Fail("Registry: the key is not open");
        return false;
    }
    return Fill();
}

bool CRegistry::Fill()
{
    // Opening reads the store afresh, so a fill always sees what other writers left.
    if (!OpenHandle(m_access))
        return false;
    // Saved so that the loading flag and the cleared CREG_AUTOOPEN last only for this loop, and
    // the Close below still follows the caller's flags.
    const unsigned saved = m_flags;
    m_flags = (m_flags | CREG_LOADING) & ~unsigned(CREG_AUTOOPEN);
    for (const HvRegistryValue &v : m_hKey->values())
        (*this)[v.name].Set(v);
    m_flags = saved;
    if (m_flags & CREG_AUTOOPEN)
        Close();
    return true;
}

bool CRegistry::WriteValue(const HvRegistryValue &value)
{
    if (m_flags & CREG_LOADING)
        return true; // the value came from the store
    const bool autoOpen = m_flags & CREG_AUTOOPEN;
    if (autoOpen && !OpenHandle(m_access | HV_KEY_SET_VALUE))
        return false;
    if (!m_hKey) {
        Fail("Registry: the key is not open");
        return false;
    }
    bool ok = false;
    // An auto-open handle was just opened with HV_KEY_SET_VALUE, so only a long-lived handle needs
    // its access checked.
    if (!autoOpen && !(m_access & HV_KEY_SET_VALUE)) {
        Fail("Registry: the key " + m_subKey + " was opened for reading only");
    } else {
        std::string error;
        ok = m_hKey->write(value, error);
        if (!ok)
            Fail(error);
    }
    if (autoOpen)
        Close();
    return ok;
}
