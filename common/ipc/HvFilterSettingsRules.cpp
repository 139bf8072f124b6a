/*
 * Turns the current filter's panel parameters into the fixed-size settings block, maps a
 * star-filter block back to named parameter values, and picks the filter row a play-back selects.
 * record fills the block's numbers and texts by position in panel order, and assignments reads
 * them back by the same positions, so entry i of each target table names whatever parameter was
 * i-th of its kind on the panel. rowToReplay prefers a match on the filter's name over the stored
 * index.
 */
#include "HvFilterSettingsRules.h"

#include <algorithm>
#include <charconv>

const char HvFilterSettingsRules::kStarFilterName[] = "Filter - Star Filter";

namespace {

// The shortest general form with up to 6 significant digits, with a point whatever the user's
// locale (the editor runs with it set).
std::string shortNumber(double v)
{
    char text[32];
    // to_chars ignores the C locale, so the decimal point stays a point; with 6 significant digits
    // 0.5 gives "0.5" and 1234567 gives "1.23457e+06", and 32 bytes hold any such result.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

struct Target {
    const char *group;
    const char *name;
};

// Position i here is text i of the block: the first text recorded goes to Mode, the second to Star
// Type.
const Target kStarTexts[] = {{"1Star Settings", "Mode"}, {"1Star Settings", "Star Type"}};

// Position i is number i of the block; assignments walks all 13 entries.
const Target kStarNumbers[] = {
    {"2Main Adjustments", "Threshold"},        {"2Main Adjustments", "Luminance"},
    {"2Main Adjustments", "Size"},             {"2Main Adjustments", "Angle"},
    {"2Main Adjustments", "Number of Points"}, {"2Main Adjustments", "Spread"},
    {"3Color Adjustments", "Saturation"},      {"3Color Adjustments", "Temperature"},
    {"3Color Adjustments", "RainBow Strength"}, {"3Color Adjustments", "RainBow Frequency"},
    {"4Additional Effects", "Secondary Points"}, {"4Additional Effects", "Glow"},
    {"4Additional Effects", "Ring Flare"},
};

} // namespace

std::string HvFilterSettingsRules::colourText(int red, int green, int blue)
{
    return "RGB(" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) + ")";
}

std::string HvFilterSettingsRules::positionText(double x, double y)
{
    return "POS(" + shortNumber(x) + ", " + shortNumber(y) + ")";
}

void HvFilterSettingsRules::record(HvFilterSettings &block, int filterRow, const std::string &filterName,
                                   const std::vector<HvPanelParameter> &panelParameters)
{
    block.filterIndex = filterRow;
    block.setFilterName(filterName);
    // Separate counters: a slider followed by a list fills number 0 and text 0, not number 0 and
    // text 1.
    int numbers = 0;
    int texts = 0;
    for (const HvPanelParameter &p : panelParameters) {
        if (p.kind == HvPanelParameter::Slider) {
            // Sliders past the last number slot are dropped, but the loop goes on so later text
            // parameters are still recorded.
            if (numbers < HvFilterSettings::kNumberCount)
                block.numbers[numbers++] = p.value;
            continue;
        }
        std::string text;
        // Other kinds take no slot, so they neither use up a text nor shift later parameters.
        if (p.kind == HvPanelParameter::List)
            text = p.choice;
        else if (p.kind == HvPanelParameter::ColourPicker)
            text = colourText(p.red, p.green, p.blue);
        else if (p.kind == HvPanelParameter::CentreSelect)
            text = positionText(p.x, p.y);
        else
            continue;
        if (texts < HvFilterSettings::kTextCount)
            block.setText(texts++, text);
    }
}

std::vector<HvSettingAssignment> HvFilterSettingsRules::assignments(const HvFilterSettings &block)
{
    std::vector<HvSettingAssignment> result;
    // Any other filter name gives an empty list, so play-back changes nothing for that filter.
    if (block.filterNameText() != kStarFilterName)
        return result;
    // Only texts 0 and 1 are read; texts 2 and 3 of a star block are ignored.
    for (int i = 0; i < 2; ++i) {
        HvSettingAssignment a;
        a.group = kStarTexts[i].group;
        a.name = kStarTexts[i].name;
        a.isText = true;
        a.text = block.text(i);
        result.push_back(a);
    }
    for (std::size_t i = 0; i < sizeof kStarNumbers / sizeof kStarNumbers[0]; ++i) {
        HvSettingAssignment a;
        a.group = kStarNumbers[i].group;
        a.name = kStarNumbers[i].name;
        a.number = block.numbers[i];
        result.push_back(a);
    }
    return result;
}

int HvFilterSettingsRules::rowToReplay(const HvFilterSettings &block, const std::vector<std::string> &filterNames)
{
    // A name found in the list wins over the stored index: recorded at row 4 but now at row 6
    // gives 6. With duplicate names the first row is taken.
    const auto named = std::find(filterNames.begin(), filterNames.end(), block.filterNameText());
    if (named != filterNames.end())
        return int(named - filterNames.begin());
    // Fallback for a name the list lacks: the old index when it is still in range, so index 4 in a
    // 3-row list gives -1.
    if (block.filterIndex >= 0 && block.filterIndex < int(filterNames.size()))
        return block.filterIndex;
    return -1;
}
