/*
 * Keeps the filter's declared parameter groups under keys made of a running counter followed by
 * the group name, plus indexes from plain names back to keys. A group must be added before its
 * parameters, since addParameter looks the group up by name and fails otherwise. Parameter numbers
 * jump to the next multiple of ten whenever the target group changes. Plain-name lookups always
 * resolve to the newest declaration of that name. snapshot builds a value copy that the store owns
 * until the next snapshot or its destruction.
 */
#include "HvParameterStore.h"

HvParameterStore::~HvParameterStore()
{
    freeGroups(m_groups);
    freeGroups(m_snapshot);
}

void HvParameterStore::freeGroups(ParameterGroupMap &groups)
{
    // The maps own their groups, so each group is deleted before the pointers are dropped.
    qDeleteAll(groups);
    groups.clear();
}

void HvParameterStore::reset()
{
    freeGroups(m_groups);
    m_groupIndex.clear();
    m_parameterIndex.clear();
    // Counters restart, so the next set-up's keys begin again at 1 for groups and 0 for
    // parameters; the snapshot is not touched here.
    m_groupCounter = 0;
    m_parameterCounter = 0;
    m_lastGroup.clear();
}

void HvParameterStore::addGroup(const QString &name, const QString &tooltip, bool saveInPresets)
{
    auto *group = new ParameterGroup;
    group->name = name;
    group->tooltip = tooltip;
    group->saveInPresets = saveInPresets;
    ++m_groupCounter;
    // The third group added, if named 'B', gets key '3B'; keys compare as text, so '10G9' sorts
    // before '1G0'.
    const QString key = QString::number(m_groupCounter) + name;
    // A later group of the same name takes over the name; the earlier one stays listed.
    m_groups.insert(key, group);
    m_groupIndex.insert(name, key);
}

bool HvParameterStore::addParameter(const QString &groupName, const QString &name, const QString &type,
                                    const QString &tooltip)
{
    ParameterGroup *g = group(groupName);
    if (!g)
        return false;
    ParameterRecord record;
    record.name = name;
    record.type = type;
    record.tooltip = tooltip;
    if (m_lastGroup.isEmpty() || m_lastGroup != groupName) {
        m_lastGroup = groupName;
        // Rounds up to a multiple of ten when the group changes: 0 stays 0, 3 becomes 10, 10 stays
        // 10, 12 becomes 20. Going back to an earlier group also jumps, so adding to A, B, then A
        // gives 0, 10 and 20.
        m_parameterCounter = (m_parameterCounter + 9) / 10 * 10;
    }
    g->parameters.insert(QString::number(m_parameterCounter) + name, record);
    // Only the newest number is kept per plain name, so a same-named parameter declared earlier in
    // another group can no longer be found by name.
    m_parameterIndex.insert(name, m_parameterCounter);
    ++m_parameterCounter;
    return true;
}

QString HvParameterStore::parameterKey(const QString &plainName) const
{
    auto it = m_parameterIndex.constFind(plainName);
    // An unknown name gives an empty key, which parameter() treats as not found.
    return it == m_parameterIndex.constEnd() ? QString() : QString::number(*it) + plainName;
}

ParameterRecord *HvParameterStore::parameter(ParameterGroup *group, const QString &plainName) const
{
    if (!group)
        return nullptr;
    const QString key = parameterKey(plainName);
    if (key.isEmpty())
        return nullptr;
    auto it = group->parameters.find(key);
    return it == group->parameters.end() ? nullptr : &*it;
}

ParameterRecord *HvParameterStore::parameterByKeyOrName(ParameterGroup *group, const QString &param) const
{
    if (!group)
        return nullptr;
    auto it = group->parameters.find(param);
    // Tries the text as a full key such as '0Size' first, then as a plain name.
    return it != group->parameters.end() ? &*it : parameter(group, param);
}

ParameterGroupMap HvParameterStore::snapshot()
{
    // Frees the previous snapshot, so pointers handed out by an earlier call dangle after this.
    freeGroups(m_snapshot);
    for (auto g = m_groups.constBegin(); g != m_groups.constEnd(); ++g) {
        auto *copy = new ParameterGroup;
        // Only name, type, range, current value and current choice are copied; tooltip, format,
        // defaults and choice lists stay empty in the copy.
        copy->name = g.value()->name;
        copy->saveInPresets = g.value()->saveInPresets;
        for (auto p = g.value()->parameters.constBegin(); p != g.value()->parameters.constEnd(); ++p) {
            ParameterRecord r;
            r.name = p->name;
            r.type = p->type;
            r.minimum = p->minimum;
            r.maximum = p->maximum;
            r.currentValue = p->currentValue;
            r.currentChoice = p->currentChoice;
            copy->parameters.insert(p.key(), r);
        }
        m_snapshot.insert(g.key(), copy);
    }
    // The returned map's pointers remain owned by the store.
    return m_snapshot;
}
