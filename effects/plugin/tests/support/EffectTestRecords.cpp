/*
 * Builds a fixed set of test images and a per-call record wiring them together, and turns recorded
 * engine calls into short text lines for comparison. The input is a region of interest inside a
 * parent twice its region size in each direction. The second image and the mask are whole images,
 * and the output starts zeroed. Known addresses get short names (P, I0, I1, M, O). describe prints
 * pointer arguments by those names, numbers to six significant digits, texts in quotes and triples
 * in brackets.
 */
#include "EffectTestRecords.h"

#include <cstring>

namespace {

void clear(HVPImage &image)
{
    // Zeroes every byte, so the output's sizes and fields read 0 until an effect sets them.
    std::memset(&image, 0, sizeof image);
}

QString number(double value)
{
    // 'g' with 6 digits turns 0.85f, which is 0.850000023... as a double, into "0.85". This keeps
    // the expected lines readable.
    return QString::number(value, 'g', 6);
}

} // namespace

void EffectTestRecords::setWholeImage(HVPImage &image, uint32_t type, uint32_t width, uint32_t height)
{
    hvpWrapPlanes(&image, type, nullptr, nullptr, nullptr, 0, width, height);
}

QStringList EffectTestRecords::functionsOf(const QVector<RecordedCall> &calls)
{
    QStringList functions;
    for (const RecordedCall &call : calls)
        functions << QString::fromLatin1(call.function);
    return functions;
}

EffectTestRecords::EffectTestRecords()
{
    setWholeImage(parent, HVP_LAYOUT_RGB8, kRegionWidth * 2, kRegionHeight * 2);
    setWholeImage(input, HVP_LAYOUT_RGB8, kWidth, kHeight);
    input.parent = &parent;
    input.decimation = 4;
    input.roiX = 100;
    input.roiY = 200;
    input.roiWidth = kRegionWidth;
    input.roiHeight = kRegionHeight;
    setWholeImage(second, HVP_LAYOUT_RGB8, kWidth, kHeight);
    setWholeImage(mask, HVP_LAYOUT_MASK8, kWidth, kHeight);
    clear(output);

    std::memset(&inputs.progress, 0, sizeof inputs.progress);
    inputs.progress.stepProgress = 100000;
    inputs.progress.progressScale = 100000;
    inputs.images = {&input, &second};
    inputs.masks = {&mask};
    outputs = {&output};
    m_io.inputs = &inputs;
    m_io.outputs = &outputs;

    m_names = {{&inputs.progress, QStringLiteral("P")},
               {&input, QStringLiteral("I0")},
               {&second, QStringLiteral("I1")},
               {&mask, QStringLiteral("M")},
               {&output, QStringLiteral("O")}};
}

void EffectTestRecords::name(const void *pointer, const QString &name)
{
    m_names.insert(pointer, name);
}

QStringList EffectTestRecords::describe(const QVector<RecordedCall> &calls) const
{
    // Works on a copy, so addresses numbered during one describe call do not carry into the next.
    // Each call numbers from #1 again.
    QHash<const void *, QString> names = m_names;
    int unnamed = 0;
    QStringList lines;
    for (const RecordedCall &call : calls) {
        QStringList arguments;
        for (const RecordedArgument &argument : call.arguments) {
            switch (argument.kind) {
            case RecordedArgument::Integer:
                // Integers come from int32 values and are held exactly in the double, so the cast
                // prints them without a fraction.
                arguments << QString::number(qint64(argument.number));
                break;
            case RecordedArgument::Float:
                arguments << number(argument.number);
                break;
            case RecordedArgument::Boolean:
                arguments << (argument.number != 0 ? QStringLiteral("true") : QStringLiteral("false"));
                break;
            case RecordedArgument::Text:
                arguments << QLatin1Char('"') + QString::fromUtf8(argument.text) + QLatin1Char('"');
                break;
            case RecordedArgument::Triple: {
                QStringList values;
                for (double value : argument.values)
                    values << number(value);
                arguments << QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
                break;
            }
            case RecordedArgument::Pointer:
                if (!argument.pointer) {
                    arguments << QStringLiteral("null");
                    break;
                }
                // The first unnamed address becomes #1, the next #2. A repeated address keeps its
                // number, so an image passed to two engine calls shows as the same #n in both
                // lines.
                if (!names.contains(argument.pointer))
                    names.insert(argument.pointer, QStringLiteral("#%1").arg(++unnamed));
                arguments << names.value(argument.pointer);
                break;
            }
        }
        lines << QStringLiteral("%1(%2)").arg(QString::fromLatin1(call.function), arguments.join(QStringLiteral(", ")));
    }
    return lines;
}
