/*
 * Keeps trimap copies in a ring of 8 byte arrays tracked by the indexes oldest, current and
 * newest. push writes the slot after current and makes it the newest, dropping any redo states.
 * undo and redo move current one slot and copy that slot back into the trimap. A slot's memory is
 * allocated on its first push and kept for reuse.
 */
#include "HvTrimapHistory.h"

#include <QImage>

#include <cstring>
#include <limits>
#include <new>

HvTrimapHistory::HvTrimapHistory(int width, int height)
    : m_width(width), m_height(height), m_rowBytes((width + 3) / 4 * 4), m_slots(kSlots)
{
}

void HvTrimapHistory::reset()
{
    // Slot memory is kept; only the indexes collapse, so status becomes 0.
    m_oldest = m_current = m_newest = 0;
}

void HvTrimapHistory::push(const QImage &trimap)
{
    const int slot = next(m_current);
    QByteArray &copy = m_slots[slot];
    if (copy.isEmpty()) {
        const qint64 bytes = qint64(m_rowBytes) * m_height;
        // QByteArray sizes are ints, so a larger copy throws before resizing.
        if (bytes > std::numeric_limits<int>::max())
            throw std::bad_alloc();
        copy.resize(int(bytes));
    }
    const int rows = qMin(m_height, trimap.height());
    // The trimap has one byte a pixel, so a row's byte count equals its width.
    const int bytes = qMin(m_width, trimap.width());
    for (int y = 0; y < rows; ++y)
        std::memcpy(copy.data() + qsizetype(y) * m_rowBytes, trimap.constScanLine(y), size_t(bytes));
    m_current = slot;
    // When the ring wraps onto oldest, the earliest copy is lost. Example: after reset, seven
    // pushes fill slots 1 to 7. The eighth writes slot 0 and moves oldest to 1, so undo can reach
    // slots 2 to 7 and 0.
    if (m_current == m_oldest)
        m_oldest = next(m_oldest);
    // Setting newest to current drops every redo state beyond it.
    m_newest = m_current;
}

int HvTrimapHistory::status() const
{
    // Nothing has been pushed since the last reset.
    if (m_oldest == m_current)
        return 0;
    int status = 0;
    if (m_current != m_newest)
        status |= RedoPossible;
    // Example: one push after a reset gives oldest 0, current 1 and newest 1, so undo is not
    // possible and the status is 0.
    if (m_current != next(m_oldest))
        status |= UndoPossible;
    return status;
}

bool HvTrimapHistory::undo(QImage &trimap)
{
    if (!(status() & UndoPossible))
        return false;
    m_current = previous(m_current);
    restore(trimap);
    return true;
}

bool HvTrimapHistory::redo(QImage &trimap)
{
    if (!(status() & RedoPossible))
        return false;
    m_current = next(m_current);
    restore(trimap);
    return true;
}

void HvTrimapHistory::restore(QImage &trimap) const
{
    const QByteArray &copy = m_slots[m_current];
    // An empty slot leaves the trimap unchanged.
    if (copy.isEmpty())
        return;
    const int rows = qMin(m_height, trimap.height());
    const int bytes = qMin(m_width, trimap.width());
    for (int y = 0; y < rows; ++y)
        std::memcpy(trimap.scanLine(y), copy.constData() + qsizetype(y) * m_rowBytes, size_t(bytes));
}
