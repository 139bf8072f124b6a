#ifndef PARAMETERGROUP_H
#define PARAMETERGROUP_H

#include <QMap>
#include <QString>

#include "ParameterRecord.h"

// One declared parameter group; its parameters are keyed by number and plain name, so the
// map's text order is the panel's order.
struct ParameterGroup {
    QString name;
    QString tooltip;
    bool saveInPresets = true;
    QMap<QString, ParameterRecord> parameters;
};

// Groups keyed by the group counter in decimal followed by the group name.
typedef QMap<QString, ParameterGroup *> ParameterGroupMap;

#endif
