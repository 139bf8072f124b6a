#ifndef PARAMETERRECORD_H
#define PARAMETERRECORD_H

#include <QString>
#include <QStringList>

// One declared filter parameter. Colour parameters keep red, green and blue in minimum,
// maximum and currentValue; position parameters keep x and y (fractions) in minimum and maximum.
struct ParameterRecord {
    QString name;
    QString type;
    QStringList choices;
    QString currentChoice;
    QString defaultChoice;
    QString tooltip;
    QString format; // slider: number format; list: "combobox" or "radio button"
    float minimum = 0;
    float maximum = 0;
    float currentValue = 0;
    float defaultValue = 0;
};

#endif
