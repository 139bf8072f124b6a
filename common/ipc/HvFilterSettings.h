#ifndef HVFILTERSETTINGS_H
#define HVFILTERSETTINGS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The last-used filter settings: kept by the host plug-in between runs, carried in the hand-off
// parameter block and recorded in scripted actions. Its bytes cross process boundaries, so the
// layout is fixed (little-endian, 704 bytes) and checked below.
struct HvFilterSettings
{
    static constexpr int kNumberCount = 25;
    static constexpr int kTextCount = 4;
    static constexpr int kTextBytes = 100;
    static constexpr int kNameBytes = 100;

    std::int32_t filterIndex;             // row of the filter in the editor's filter list
    char filterName[kNameBytes];          // zero-terminated, at most 99 characters
    double numbers[kNumberCount];         // numbers 1 to 25
    char texts[kTextCount][kTextBytes];   // texts 1 to 4, zero-terminated, at most 99 characters

    // A new host-side block: the star filter with settings that give a visible effect.
    static HvFilterSettings hostDefaults();
    // The block a stand-alone run starts from: the star filter, everything else empty.
    static HvFilterSettings standAloneDefaults();

    // Longer texts are cut to fit their field.
    void setFilterName(const std::string &name);
    void setText(int index, const std::string &text);   // index 0 to 3 for texts 1 to 4

    // Reads never run past a field, even when another process left it unterminated.
    std::string filterNameText() const;
    std::string text(int index) const;
};

static_assert(std::is_standard_layout<HvFilterSettings>::value, "shared layout");
static_assert(std::is_trivially_copyable<HvFilterSettings>::value, "copied as bytes");
static_assert(sizeof(double) == 8, "numbers are IEEE 754 doubles");
static_assert(offsetof(HvFilterSettings, filterIndex) == 0, "filter index offset");
static_assert(offsetof(HvFilterSettings, filterName) == 4, "filter name offset");
static_assert(offsetof(HvFilterSettings, numbers) == 104, "numbers offset");
static_assert(offsetof(HvFilterSettings, texts) == 304, "texts offset");
static_assert(sizeof(HvFilterSettings) == 704, "the block is 704 bytes");

#endif // HVFILTERSETTINGS_H
