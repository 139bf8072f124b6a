/*
 * Builds the two default filter blocks and guards their fixed text fields. Every block starts
 * fully zeroed with the star filter at row 0, and texts pass through HvFixedText with their
 * field's byte size.
 */
#include "HvFilterSettings.h"

#include "HvFixedText.h"

#include <cstring>
#include <stdexcept>

namespace {

HvFilterSettings starFilterBlock()
{
    HvFilterSettings s;
    // After this zeroing, unset numbers read as 0.0 and unset texts as empty.
    std::memset(&s, 0, sizeof s);
    s.filterIndex = 0;
    s.setFilterName("Filter - Star Filter");
    return s;
}

void checkTextIndex(int index)
{
    // A bad index throws instead of reaching a neighbouring field; valid indices are 0 to 3.
    if (index < 0 || index >= HvFilterSettings::kTextCount)
        throw std::out_of_range("HvFilterSettings text index");
}

} // namespace

HvFilterSettings HvFilterSettings::hostDefaults()
{
    HvFilterSettings s = starFilterBlock();
    const double firstNumbers[] = {1.0, 0.75, 0.5, 75.0, 4.0, 0.2};
    // Only the first six of the 25 numbers get values; the rest stay zero from starFilterBlock.
    std::memcpy(s.numbers, firstNumbers, sizeof firstNumbers);
    s.setText(0, "Combined");
    s.setText(1, "Traditional Star");
    return s;
}

HvFilterSettings HvFilterSettings::standAloneDefaults()
{
    return starFilterBlock();
}

void HvFilterSettings::setFilterName(const std::string &name)
{
    HvFixedText::store(filterName, sizeof filterName, name);
}

void HvFilterSettings::setText(int index, const std::string &text)
{
    checkTextIndex(index);
    HvFixedText::store(texts[index], sizeof texts[index], text);
}

std::string HvFilterSettings::filterNameText() const
{
    return HvFixedText::read(filterName, sizeof filterName);
}

std::string HvFilterSettings::text(int index) const
{
    checkTextIndex(index);
    return HvFixedText::read(texts[index], sizeof texts[index]);
}
