/*
 * Thin static readers and writers over QSettings. Each call builds a fresh QSettings, so it uses
 * whatever organisation and application names are set at that moment. halvaneStyleOn and
 * tooltipsOn read through boolean with a default of true, so an absent key counts as on.
 */
#include "HvSettings.h"

#include <QSettings>

bool HvSettings::halvaneStyleOn()
{
    return boolean(useHalvaneStyle, true);
}

bool HvSettings::tooltipsOn()
{
    return boolean(enableTooltip, true);
}

bool HvSettings::hasGeometry()
{
    return QSettings().contains(QLatin1String(geometry));
}

int HvSettings::flag(const char *key)
{
    return QSettings().value(QLatin1String(key), defaultFlag).toInt();
}

bool HvSettings::boolean(const char *key, bool defaultValue)
{
    return QSettings().value(QLatin1String(key), defaultValue).toBool();
}

void HvSettings::setValue(const char *key, int value)
{
    QSettings().setValue(QLatin1String(key), value);
}

void HvSettings::setValue(const char *key, bool value)
{
    QSettings().setValue(QLatin1String(key), value);
}
