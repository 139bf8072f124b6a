/*
 * Converts between the filter module's parameter groups and the hand-off settings block:
 * panelParameters flattens the groups into panel parameters, record hands them with the filter's
 * row and name to the block's rules, and apply sends each assignment the rules produce back to the
 * module as text or as a number.
 */
#include "HvSettingsBlockBridge.h"

#include "HVFilterModuleInterace.h"
#include "HvFilterSettingsRules.h"

namespace {

// Any type string not listed here maps to Other.
HvPanelParameter::Kind kindOf(const QString &type)
{
    if (type == QLatin1String("slider"))
        return HvPanelParameter::Slider;
    if (type == QLatin1String("list"))
        return HvPanelParameter::List;
    if (type == QLatin1String("colorpicker"))
        return HvPanelParameter::ColourPicker;
    if (type == QLatin1String("centerselect"))
        return HvPanelParameter::CentreSelect;
    return HvPanelParameter::Other;
}

} // namespace

std::vector<HvPanelParameter> HvSettingsBlockBridge::panelParameters(const ParameterGroupMap &groups)
{
    std::vector<HvPanelParameter> result;
    // Groups, then the parameters inside each, are visited in the maps' iteration order, and the
    // result keeps that order.
    for (const ParameterGroup *group : groups) {
        for (const ParameterRecord &p : group->parameters) {
            HvPanelParameter out;
            out.kind = kindOf(p.type);
            out.value = p.currentValue;
            out.choice = p.currentChoice.toStdString();
            // Colours keep red, green and blue in minimum, maximum and current value; positions
            // keep x and y in minimum and maximum.
            out.red = int(p.minimum);
            out.green = int(p.maximum);
            out.blue = int(p.currentValue);
            out.x = p.minimum;
            out.y = p.maximum;
            result.push_back(out);
        }
    }
    return result;
}

void HvSettingsBlockBridge::record(HvFilterSettings &block, int filterRow, const QString &filterName,
                                   const ParameterGroupMap &groups)
{
    HvFilterSettingsRules::record(block, filterRow, filterName.toStdString(), panelParameters(groups));
}

void HvSettingsBlockBridge::apply(const HvFilterSettings &block, HVFilterModuleInterace &module)
{
    for (const HvSettingAssignment &a : HvFilterSettingsRules::assignments(block)) {
        const QString group = QString::fromStdString(a.group);
        const QString name = QString::fromStdString(a.name);
        if (a.isText)
            module.setParameterText(group, name, QString::fromStdString(a.text));
        else
            module.setParameterValue(group, name, a.number);
    }
}
