#ifndef HVPARAMHISTORY_H
#define HVPARAMHISTORY_H

#include <QMap>
#include <QVector>

#include "ParameterGroup.h"

// Undo and redo of filter settings: two stacks of parameter sets. The module's snapshot is only
// valid until its next one, so every set is kept as an own copy.
class HvParamHistory
{
public:
    enum Command { Clear = 0, Record = 1, Undo = 2, Redo = 3 };
    enum Status { UndoPossible = 1, RedoPossible = 2 };

    explicit HvParamHistory(int capacity);

    void clear();
    // Empties the redo stack; at capacity the new set is dropped.
    void record(const ParameterGroupMap &snapshot);
    // Both return whether a set moved between the stacks.
    bool undo();
    bool redo();
    // The set the filter should now show: the top of the undo stack, or an empty map.
    // The pointers stay valid until the history next changes.
    ParameterGroupMap current();
    int status() const;
    int undoCount() const { return m_undo.size(); }
    int redoCount() const { return m_redo.size(); }

private:
    typedef QMap<QString, ParameterGroup> ParameterSet;

    int m_capacity;
    QVector<ParameterSet> m_undo;
    QVector<ParameterSet> m_redo;
};

#endif
