#ifndef HVPROGRESSBAR_H
#define HVPROGRESSBAR_H

#include <QProgressBar>

// The run's progress: shown on the first report of a run, hidden once a report reaches the
// maximum, which ends the run.
class HvProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit HvProgressBar(QWidget *parent = nullptr);

    void report(int value, int maximum);
    bool running() const { return m_running; }

private:
    bool m_running = false;
};

#endif
