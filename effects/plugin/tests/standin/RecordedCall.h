#ifndef RECORDEDCALL_H
#define RECORDEDCALL_H

#include <QByteArray>
#include <QVector>

// One argument of an engine call as the stand-in engine received it.
struct RecordedArgument {
    enum Kind { Integer, Float, Boolean, Pointer, Text, Triple };
    Kind kind = Integer;
    double number = 0;        // Integer, Float, Boolean
    const void *pointer = nullptr; // Pointer, and the address behind Text and Triple
    QByteArray text;          // Text
    QVector<double> values;   // Triple: the three values behind the pointer
};

// One engine call: the exported function's name and its arguments in order.
struct RecordedCall {
    QByteArray function;
    QVector<RecordedArgument> arguments;
};

#endif
