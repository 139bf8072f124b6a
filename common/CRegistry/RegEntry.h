#ifndef REGENTRY_H
#define REGENTRY_H

#include <cstdint>
#include <string>
#include <vector>

#include "HvRegistryValue.h"

class CRegistry;

// One named value of a CRegistry key, with its type. Assigning stores the value and writes it
// to the registry (unless the key is being loaded); reading gives the value as text.
class CRegEntry
{
public:
    CRegEntry &operator=(const std::string &text);           // type 1
    CRegEntry &operator=(const char *text) { return *this = std::string(text ? text : ""); }
    CRegEntry &operator=(uint32_t number);                   // type 4
    CRegEntry &operator=(const std::vector<std::string> &list); // type 7
    bool SetBinary(const uint8_t *data, size_t length);      // type 3, length must not be 0

    // Type 1: the text; 3: the bytes as text; 4: decimal; 7: the strings joined by "\n".
    // An entry that was never set reads as empty and leaves "Registry: __bConvertable".
    std::string Text();
    operator std::string() { return Text(); }

    const std::string &Name() const { return m_name; }
    HvRegType Type() const { return m_type; }
    bool IsConvertable() const { return m_convertable; }
    bool IsStored() const { return m_stored; }
    bool IsString() const { return m_type == HV_REG_SZ; }
    bool IsDWORD() const { return m_type == HV_REG_DWORD; }
    bool IsBinary() const { return m_type == HV_REG_BINARY; }
    bool IsMultiString() const { return m_type == HV_REG_MULTI_SZ; }
    uint32_t Number() const { return m_number; }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    const std::vector<std::string> &Strings() const { return m_strings; }

private:
    friend class CRegistry;
    // Only a registry makes entries, so every entry has its owner.
    CRegEntry(CRegistry *owner, const std::string &name);
    void Set(const HvRegistryValue &value); // keeps the value, then writes it
    HvRegistryValue Value() const;
    std::string Limited(const std::string &text) const;

    CRegistry *m_owner;
    std::string m_name;
    HvRegType m_type = HV_REG_SZ;
    bool m_convertable = false;
    bool m_stored = false;
    uint32_t m_number = 0;
    std::string m_text;
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_strings;
};

#endif
