#ifndef HVTRIMAPHISTORY_H
#define HVTRIMAPHISTORY_H

#include <QByteArray>
#include <QVector>

class QImage;

// The undo ring of the trimap: up to 8 full copies, the oldest overwritten. The slot at
// `oldest` only marks where the ring starts; undo stops at the slot after it.
class HvTrimapHistory
{
public:
    enum Command { Reset = 0, Push = 1, Undo = 2, Redo = 3 };
    enum Status { UndoPossible = 1, RedoPossible = 2 };
    static const int kSlots = 8;

    HvTrimapHistory(int width, int height);

    void reset();
    // Copies the trimap into the ring; throws std::bad_alloc when a slot cannot be made.
    void push(const QImage &trimap);
    // Each copies the state it moves to back into the trimap; false when there is none.
    bool undo(QImage &trimap);
    bool redo(QImage &trimap);
    int status() const;

private:
    static int next(int index) { return (index + 1) % kSlots; }
    static int previous(int index) { return (index + kSlots - 1) % kSlots; }
    void restore(QImage &trimap) const;

    int m_width;
    int m_height;
    int m_rowBytes; // each row padded to a multiple of 4 bytes
    QVector<QByteArray> m_slots; // made on first use, so a short history costs little
    int m_oldest = 0;
    int m_current = 0;
    int m_newest = 0;
};

#endif
