/*
 * Tests the processing state machine. It holds one of the states Idle, Ready, Processing and
 * Cancelling, and integer events passed to feed() move it between them. Each data row feeds its
 * events in order to a fresh machine and names the state expected after the last one.
 */
#include <QtTest>

#include "HvProcessingStateMachine.h"

class TestProcessingStateMachine : public QObject
{
    Q_OBJECT

private slots:
    void startsIdle()
    {
        QCOMPARE(HvProcessingStateMachine().state(), HvProcessingStateMachine::Idle);
    }

    // The rows give these transitions. SetupDone moves Idle and Cancelling to Ready and is ignored
    // during Processing. ProcessingStarts moves Ready to Processing. ProcessingEnds returns
    // Processing to Ready but leaves Cancelling as it is. CancelRequested acts only during
    // Processing. AbortAcknowledged ends Cancelling in Ready.
    void transitions_data()
    {
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<int>("state");
        using M = HvProcessingStateMachine;
        QTest::newRow("set-up makes ready") << QList<int>{M::SetupDone} << int(M::Ready);
        QTest::newRow("idle ignores start") << QList<int>{M::ProcessingStarts} << int(M::Idle);
        QTest::newRow("idle ignores cancel") << QList<int>{M::CancelRequested} << int(M::Idle);
        QTest::newRow("run") << QList<int>{M::SetupDone, M::ProcessingStarts} << int(M::Processing);
        QTest::newRow("run ends") << QList<int>{M::SetupDone, M::ProcessingStarts, M::ProcessingEnds} << int(M::Ready);
        QTest::newRow("ready ignores cancel") << QList<int>{M::SetupDone, M::CancelRequested} << int(M::Ready);
        QTest::newRow("cancel while running")
            << QList<int>{M::SetupDone, M::ProcessingStarts, M::CancelRequested} << int(M::Cancelling);
        QTest::newRow("cancelling survives the run's end")
            << QList<int>{M::SetupDone, M::ProcessingStarts, M::CancelRequested, M::ProcessingEnds} << int(M::Cancelling);
        QTest::newRow("abort acknowledged")
            << QList<int>{M::SetupDone, M::ProcessingStarts, M::CancelRequested, M::AbortAcknowledged} << int(M::Ready);
        QTest::newRow("new set-up while cancelling")
            << QList<int>{M::SetupDone, M::ProcessingStarts, M::CancelRequested, M::SetupDone} << int(M::Ready);
        QTest::newRow("processing ignores set-up")
            << QList<int>{M::SetupDone, M::ProcessingStarts, M::SetupDone} << int(M::Processing);
        // An event value the machine does not know, here 9, leaves the state as it was.
        QTest::newRow("unknown event") << QList<int>{M::SetupDone, 9} << int(M::Ready);
    }
    void transitions()
    {
        QFETCH(QList<int>, events);
        QFETCH(int, state);
        HvProcessingStateMachine machine;
        // Events are plain ints, so values outside the enum can be fed as well.
        for (int e : events)
            machine.feed(e);
        QCOMPARE(int(machine.state()), state);
    }
};

QTEST_GUILESS_MAIN(TestProcessingStateMachine)
#include "tst_processingstatemachine.moc"
