/*
 * Reads a parameter's text value as a colour, a position, a focus value or a plain choice,
 * depending on which keyword the text contains.
 */
#include "HvParameterText.h"

#include <QStringList>

QString HvParameterText::inner(const QString &text, int prefixLength)
{
    // Drops the prefix and the closing parenthesis: 'RGB(1, 2, 3)' becomes '1, 2, 3'.
    QString s = text.mid(prefixLength).trimmed();
    s.chop(1);
    return s;
}

HvParameterText::HvParameterText(const QString &text)
{
    if (text.contains(QLatin1String("RGB"))) {
        m_kind = Color;
        const QStringList parts = inner(text, 4).split(QLatin1Char(','));
        // Two parts are enough; a missing blue comes back from value() as an empty string and
        // reads as 0.
        m_valid = parts.size() > 1;
        m_red = parts.value(0).trimmed().toInt();
        m_green = parts.value(1).trimmed().toInt();
        m_blue = parts.value(2).trimmed().toInt();
    } else if (text.contains(QLatin1String("POS"))) {
        m_kind = Position;
        const QString s = inner(text, 4);
        const int comma = s.indexOf(QLatin1Char(','));
        // With no comma, left(-1) and mid(0) both return the whole text, so x and y get the same
        // parse.
        m_valid = comma >= 0;
        m_x = s.left(comma).trimmed().toFloat();
        m_y = s.mid(comma + 1).trimmed().toFloat();
    } else if (text.contains(QLatin1String("FOCUS"))) {
        m_kind = Focus;
        // 'FOCUS(' is six characters, and the number ends at the first ')': 'FOCUS(0.3)' gives
        // 0.3.
        const QString s = text.mid(6).trimmed();
        m_focus = s.left(s.indexOf(QLatin1Char(')'))).trimmed().toFloat();
    }
}
