/*
 * Widget that draws a view image it does not own, scaled to fit and centred over a darkened window
 * colour, and reports the whole image as its visible region with a decimation derived from the
 * fit. A cached pixmap is reused until the image, its content or the drawn size changes.
 */
#include "HvPreviewView.h"

#include <QPainter>

HvPreviewView::HvPreviewView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HvPreviewView::setViewImage(const QImage *image)
{
    m_image = image;
    m_scaled = QPixmap();
    update();
}

void HvPreviewView::imageChanged(const QRect &)
{
    // The scaled copy covers the whole image, so any change rebuilds it.
    m_scaled = QPixmap();
    update();
}

QRect HvPreviewView::visibleRect() const
{
    return m_image ? m_image->rect() : QRect();
}

// An empty rectangle, also when there is no image, gives 1 before any division. Example: a 2000
// pixel wide image shown 700 wide has scale 0.35 and 1/0.35 = 2.86, so 2; an image shown larger
// than itself gets 1.
int HvPreviewView::decimation() const
{
    const QRect shown = imageRectOnScreen();
    if (shown.isEmpty())
        return 1;
    const double scale = double(shown.width()) / double(m_image->width());
    return qMax(1, int(1.0 / scale));
}

QRect HvPreviewView::imageRectOnScreen() const
{
    if (!m_image || m_image->isNull())
        return QRect();
    const QSize fitted = m_image->size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize HvPreviewView::sizeHint() const
{
    return m_image && !m_image->isNull() ? m_image->size().boundedTo(QSize(1024, 768)) : QWidget::sizeHint();
}

void HvPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(130));
    const QRect target = imageRectOnScreen();
    if (target.isEmpty())
        return;
    if (m_scaled.size() != target.size())
        m_scaled = QPixmap::fromImage(m_image->scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(target.topLeft(), m_scaled);
}
