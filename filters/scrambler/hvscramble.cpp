// Build-time tool: stores a readable filter script the way the editor reads it, every byte
// XORed with the product's script key. Scripts must be ASCII: the editor reads one character per
// byte, so a multi-byte character would arrive as several wrong ones.
//
//   hvscramble <readable.js> <stored.js>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "HvScriptKey.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: hvscramble <readable.js> <stored.js>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hvscramble: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int line = 1;
    for (char &c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte > 127) {
            std::fprintf(stderr, "%s:%d: error: only ASCII is allowed in filter scripts\n", argv[1], line);
            return 1;
        }
        if (byte == '\n')
            ++line;
        c = static_cast<char>(hvScrambleByte(byte));
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "hvscramble: cannot write %s\n", tmp.c_str());
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "hvscramble: cannot write %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
