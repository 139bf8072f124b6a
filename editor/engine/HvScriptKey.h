#ifndef HVSCRIPTKEY_H
#define HVSCRIPTKEY_H

// Filter script files are stored with every byte XORed with this key; the build's scrambler and
// the filter loader both use it, so delivered scripts and the editor always agree.
constexpr unsigned char HV_SCRIPT_KEY = 0xA7;

inline unsigned char hvScrambleByte(unsigned char byte)
{
    return static_cast<unsigned char>(byte ^ HV_SCRIPT_KEY);
}

#endif
