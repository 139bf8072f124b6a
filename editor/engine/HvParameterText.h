#ifndef HVPARAMETERTEXT_H
#define HVPARAMETERTEXT_H

#include <QString>

// A parameter value given as text: "RGB(r, g, b)", "POS(x, y)", "FOCUS(v)" or a plain choice.
// The kind is decided by what the text contains, in that order, case-sensitively.
class HvParameterText
{
public:
    enum Kind { Color, Position, Focus, Choice };

    explicit HvParameterText(const QString &text);

    Kind kind() const { return m_kind; }
    // Colours and positions need their comma; a text without one is ignored.
    bool isValid() const { return m_valid; }
    int red() const { return m_red; }
    int green() const { return m_green; }
    int blue() const { return m_blue; }
    float x() const { return m_x; }
    float y() const { return m_y; }
    float focus() const { return m_focus; }

private:
    static QString inner(const QString &text, int prefixLength);

    Kind m_kind = Choice;
    bool m_valid = true;
    int m_red = 0, m_green = 0, m_blue = 0;
    float m_x = 0, m_y = 0, m_focus = 0;
};

#endif
