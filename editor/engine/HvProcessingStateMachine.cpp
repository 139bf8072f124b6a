/*
 * Tracks a filter run through idle, ready, processing and cancelling. Any event that does not fit
 * the current state is ignored.
 */
#include "HvProcessingStateMachine.h"

void HvProcessingStateMachine::feed(int event)
{
    switch (m_state) {
    case Idle:
        if (event == SetupDone)
            m_state = Ready;
        break;
    case Ready:
        if (event == ProcessingStarts)
            m_state = Processing;
        break;
    case Processing:
        if (event == ProcessingEnds)
            m_state = Ready;
        else if (event == CancelRequested)
            m_state = Cancelling;
        break;
    case Cancelling:
        // A cancelled run returns to Ready either when the abort is acknowledged or when a new
        // set-up completes.
        if (event == AbortAcknowledged || event == SetupDone)
            m_state = Ready;
        break;
    }
}
