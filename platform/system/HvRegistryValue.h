#ifndef HVREGISTRYVALUE_H
#define HVREGISTRYVALUE_H

#include <cstdint>
#include <string>
#include <vector>

// Value types, numbered as the registry numbers them.
enum HvRegType : uint32_t {
    HV_REG_SZ = 1,
    HV_REG_BINARY = 3,
    HV_REG_DWORD = 4,
    HV_REG_MULTI_SZ = 7
};

// One named value of a key in the registry store. The empty name is the key's default value.
// Texts are UTF-8.
struct HvRegistryValue {
    std::string name;
    HvRegType type = HV_REG_SZ;
    std::string text;                 // HV_REG_SZ
    uint32_t number = 0;              // HV_REG_DWORD
    std::vector<uint8_t> bytes;       // HV_REG_BINARY
    std::vector<std::string> strings; // HV_REG_MULTI_SZ
};

#endif
