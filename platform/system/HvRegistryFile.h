#ifndef HVREGISTRYFILE_H
#define HVREGISTRYFILE_H

#include <string>
#include <vector>

#include "HvRegistryValue.h"

// The registry store: a text file with one section per key and one line per named value.
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Some Key]
//   @="default value"              the key's unnamed value
//   "Path"="/a \"quoted\" \\ text"  string: \\, \", \n and \r are the escapes
//   "Count"=dword:0000002a         32-bit number, 1 to 8 hex digits
//   "Blob"=hex:0a,ff,00            bytes, two hex digits each, comma separated
//   "List"=multi:"a","b c"         list of strings, each quoted as above
//
// Key paths and value names compare without regard to case. A malformed line makes the whole
// file unreadable, with an error naming the file and the line; nothing is guessed.
class HvRegistryFile
{
public:
    struct Key {
        std::string path; // root name, then "\" and the sub-key path
        std::vector<HvRegistryValue> values;
    };

    // Replaces the contents by the parsed text; on failure the contents are left empty.
    bool parse(const std::string &text, const std::string &sourceName, std::string &error);
    std::string serialize() const;

    bool load(const std::string &filePath, std::string &error);
    // Writes a temporary file beside the target and renames it over the target.
    bool save(const std::string &filePath, std::string &error) const;

    Key *findKey(const std::string &path);
    Key &addKey(const std::string &path);
    const std::vector<Key> &keys() const { return m_keys; }

    // Replaces the value of the same name, or appends it.
    static void setValue(Key &key, const HvRegistryValue &value);
    static std::string normalizedPath(const std::string &path);

private:
    std::vector<Key> m_keys;
};

#endif
