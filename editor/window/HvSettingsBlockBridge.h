#ifndef HVSETTINGSBLOCKBRIDGE_H
#define HVSETTINGSBLOCKBRIDGE_H

#include <QString>

#include <vector>

#include "HvFilterSettings.h"
#include "HvPanelParameter.h"
#include "ParameterGroup.h"

class HVFilterModuleInterace;

// Moves the hand-off settings block between the filter module and the block, by the block's
// record and apply rules.
class HvSettingsBlockBridge
{
public:
    // The filter's parameters in panel order (groups, then parameters, by key), as the block
    // records them.
    static std::vector<HvPanelParameter> panelParameters(const ParameterGroupMap &groups);

    static void record(HvFilterSettings &block, int filterRow, const QString &filterName,
                       const ParameterGroupMap &groups);
    // Gives the current filter the block's values; a block of another filter gives none.
    static void apply(const HvFilterSettings &block, HVFilterModuleInterace &module);
};

#endif
