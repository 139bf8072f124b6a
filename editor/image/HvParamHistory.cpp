/*
 * Keeps two QVector stacks of parameter-set copies. record pushes onto the undo stack and empties
 * the redo stack. undo and redo move the top set between the stacks, and current hands out
 * pointers into the top undo set.
 */
#include "HvParamHistory.h"

HvParamHistory::HvParamHistory(int capacity) : m_capacity(capacity) {}

void HvParamHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void HvParamHistory::record(const ParameterGroupMap &snapshot)
{
    m_redo.clear();
    // The redo stack has already been emptied when a set is dropped at capacity.
    if (m_undo.size() >= m_capacity)
        return;
    ParameterSet set;
    for (auto g = snapshot.constBegin(); g != snapshot.constEnd(); ++g)
        if (g.value())
            set.insert(g.key(), *g.value());
    m_undo.append(set);
}

bool HvParamHistory::undo()
{
    if (m_undo.isEmpty())
        return false;
    m_redo.append(m_undo.takeLast());
    return true;
}

bool HvParamHistory::redo()
{
    if (m_redo.isEmpty())
        return false;
    m_undo.append(m_redo.takeLast());
    return true;
}

ParameterGroupMap HvParamHistory::current()
{
    ParameterGroupMap map;
    if (m_undo.isEmpty())
        return map;
    ParameterSet &set = m_undo.last();
    for (auto g = set.begin(); g != set.end(); ++g)
        map.insert(g.key(), &g.value());
    return map;
}

int HvParamHistory::status() const
{
    int status = 0;
    // status reports undo only with at least two sets, while undo() itself moves even a single
    // set.
    if (m_undo.size() > 1)
        status |= UndoPossible;
    if (!m_redo.isEmpty())
        status |= RedoPossible;
    return status;
}
