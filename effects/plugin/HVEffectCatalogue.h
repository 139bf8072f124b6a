#ifndef HVEFFECTCATALOGUE_H
#define HVEFFECTCATALOGUE_H

#include <QMap>
#include <QString>

// The effects the plug-in knows by name and the default of each of their parameters.
class HVEffectCatalogue
{
public:
    // Sets every key of `effectName` (compared in lower case) to its default in `map`, leaving
    // other keys alone. Returns false, inserting nothing, for a name that is not in the table.
    static bool loadDefaults(const QString &effectName, QMap<QString, float> &map);
};

#endif
