#include "HvProgressBar.h"

HvProgressBar::HvProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
    hide();
}

// The first report of a run sets the range from its maximum; later maximums are ignored until the
// run ends.
void HvProgressBar::report(int value, int maximum)
{
    if (!m_running) {
        setRange(0, maximum);
        m_running = true;
        show();
    }
    setValue(value);
    if (value >= maximum) {
        m_running = false;
        hide();
    }
}
