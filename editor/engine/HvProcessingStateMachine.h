#ifndef HVPROCESSINGSTATEMACHINE_H
#define HVPROCESSINGSTATEMACHINE_H

// The filter run's states; a change while a run is going on can only ask it to stop.
class HvProcessingStateMachine
{
public:
    enum ProcessingState { Idle = 0, Ready = 1, Processing = 2, Cancelling = 3 };
    enum Event { SetupDone = 0, ProcessingStarts = 1, ProcessingEnds = 2, CancelRequested = 3, AbortAcknowledged = 4 };

    ProcessingState state() const { return m_state; }
    void feed(int event);

private:
    ProcessingState m_state = Idle;
};

#endif
