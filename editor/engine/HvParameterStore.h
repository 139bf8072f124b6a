#ifndef HVPARAMETERSTORE_H
#define HVPARAMETERSTORE_H

#include <QMap>
#include <QString>

#include "ParameterGroup.h"

// The declarations of the filter that is set up: groups under numbered keys, parameters numbered
// per group in tens, and the indexes from plain names to keys. Owns its groups.
class HvParameterStore
{
public:
    HvParameterStore() = default;
    ~HvParameterStore();
    HvParameterStore(const HvParameterStore &) = delete;
    HvParameterStore &operator=(const HvParameterStore &) = delete;

    void reset();
    void addGroup(const QString &name, const QString &tooltip, bool saveInPresets);
    // False when no group of that name was declared.
    bool addParameter(const QString &group, const QString &name, const QString &type, const QString &tooltip);

    ParameterGroup *group(const QString &plainName) const { return m_groups.value(groupKey(plainName)); }
    ParameterGroup *groupByKey(const QString &key) const { return m_groups.value(key); }
    // The group's parameter named by its plain name, or null.
    ParameterRecord *parameter(ParameterGroup *group, const QString &plainName) const;
    // Looked up under `param` as given, then under the key derived from the plain name.
    ParameterRecord *parameterByKeyOrName(ParameterGroup *group, const QString &param) const;

    QString groupKey(const QString &plainName) const { return m_groupIndex.value(plainName); }
    QString parameterKey(const QString &plainName) const;

    const ParameterGroupMap &groups() const { return m_groups; }
    // A fresh copy of names, types, ranges, values and choices, kept until the next snapshot.
    ParameterGroupMap snapshot();

private:
    static void freeGroups(ParameterGroupMap &groups);

    ParameterGroupMap m_groups;
    ParameterGroupMap m_snapshot;
    QMap<QString, QString> m_groupIndex;
    QMap<QString, int> m_parameterIndex;
    qint32 m_groupCounter = 0;
    qint32 m_parameterCounter = 0;
    QString m_lastGroup;
};

#endif
