#ifndef HVFILTERSETTINGSRULES_H
#define HVFILTERSETTINGSRULES_H

#include "HvFilterSettings.h"
#include "HvPanelParameter.h"
#include "HvSettingAssignment.h"

#include <string>
#include <vector>

// How the main window fills the settings block after OK, which values a block gives back, and
// which filter a play-back must select before it applies them.
class HvFilterSettingsRules
{
public:
    static const char kStarFilterName[];

    // Slider parameters take the next free number, list, colour-picker and centre-select
    // parameters the next free text, in panel order; numbers and texts no parameter takes keep
    // their contents. Parameters beyond the block's 25 numbers or 4 texts are not recorded.
    static void record(HvFilterSettings &block, int filterRow, const std::string &filterName,
                       const std::vector<HvPanelParameter> &panelParameters);

    // Only a block of the star filter gives values: texts 1 and 2 and numbers 1 to 13.
    static std::vector<HvSettingAssignment> assignments(const HvFilterSettings &block);

    // The filter list row a play-back must select: the row of the recorded filter's name when
    // the list has it (rows move when filters are added or removed), else the recorded index
    // when it is a row of the list, else -1.
    static int rowToReplay(const HvFilterSettings &block, const std::vector<std::string> &filterNames);

    // The texts of colour and centre parameters.
    static std::string colourText(int red, int green, int blue);
    static std::string positionText(double x, double y);
};

#endif // HVFILTERSETTINGSRULES_H
