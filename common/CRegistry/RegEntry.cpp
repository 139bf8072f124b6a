/*
 * Keeps one typed value in memory and sends each assignment through the owning CRegistry's
 * WriteValue, recording whether the store took it. Over-long strings and list items are shortened,
 * with an error left on the owner. Reading turns any of the four types into text, after re-reading
 * the whole key when the owner has CREG_NOCACHE.
 */
#include "RegEntry.h"

#include "Registry.h"

CRegEntry::CRegEntry(CRegistry *owner, const std::string &name) : m_owner(owner), m_name(name) {}

std::string CRegEntry::Limited(const std::string &text) const
{
    // Strictly below the limit, because the limit counts the terminating zero.
    if (text.size() < _MAX_REG_VALUE)
        return text;
    m_owner->Fail("Registry: nValueLen <= _MAX_REG_VALUE");
    size_t cut = _MAX_REG_VALUE - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that the cut lands on the start of a
    // character. For example, a two-byte character at bytes 2046 and 2047 moves the cut from 2047
    // to 2046.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // never split a UTF-8 sequence
    return text.substr(0, cut);
}

void CRegEntry::Set(const HvRegistryValue &value)
{
    m_type = value.type;
    m_text = Limited(value.text);
    m_number = value.number;
    m_bytes = value.bytes;
    m_strings.clear();
    for (const std::string &s : value.strings)
        m_strings.push_back(Limited(s));
    m_convertable = true;
    // Any set makes the entry readable. m_stored holds the write result, which is true without any
    // write while the owner is loading.
    m_stored = m_owner->WriteValue(Value());
}

HvRegistryValue CRegEntry::Value() const
{
    HvRegistryValue v;
    v.name = m_name;
    v.type = m_type;
    v.text = m_text;
    v.number = m_number;
    v.bytes = m_bytes;
    v.strings = m_strings;
    return v;
}

CRegEntry &CRegEntry::operator=(const std::string &text)
{
    HvRegistryValue v;
    v.type = HV_REG_SZ;
    v.text = text;
    Set(v);
    return *this;
}

CRegEntry &CRegEntry::operator=(uint32_t number)
{
    HvRegistryValue v;
    v.type = HV_REG_DWORD;
    v.number = number;
    Set(v);
    return *this;
}

CRegEntry &CRegEntry::operator=(const std::vector<std::string> &list)
{
    HvRegistryValue v;
    v.type = HV_REG_MULTI_SZ;
    v.strings = list;
    Set(v);
    return *this;
}

bool CRegEntry::SetBinary(const uint8_t *data, size_t length)
{
    if (!data || length == 0) {
        m_owner->Fail("Registry: nLen");
        return false;
    }
    HvRegistryValue v;
    v.type = HV_REG_BINARY;
    v.bytes.assign(data, data + length);
    Set(v);
    return m_stored;
}

std::string CRegEntry::Text()
{
    // The re-read goes through Set on every stored value, so it may replace this entry's contents
    // before they are read.
    if (m_owner->Flags() & CRegistry::CREG_NOCACHE)
        m_owner->Refresh();
    if (!m_convertable) {
        m_owner->Fail("Registry: __bConvertable");
        return std::string();
    }
    switch (m_type) {
    case HV_REG_SZ:
        return m_text;
    case HV_REG_BINARY:
        return std::string(m_bytes.begin(), m_bytes.end());
    case HV_REG_DWORD:
        return std::to_string(static_cast<unsigned long>(m_number));
    case HV_REG_MULTI_SZ:
        break;
    }
    std::string joined;
    for (size_t i = 0; i < m_strings.size(); ++i)
        joined += (i ? "\n" : "") + m_strings[i];
    return joined;
}
