/*
 * Widget that draws one image scaled to fit and centred over a darkened window colour, keeping a
 * scaled pixmap until the image or the drawn size changes.
 */
#include "HvFitImageView.h"

#include <QPainter>

HvFitImageView::HvFitImageView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HvFitImageView::setImage(const QImage &image)
{
    m_image = image;
    m_scaled = QPixmap();
    update();
}

QRect HvFitImageView::imageRect() const
{
    if (m_image.isNull())
        return QRect();
    // Example: a 400x300 image in an 800x400 widget fits as 533x400, placed at x = 133, y = 0.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize HvFitImageView::sizeHint() const
{
    return m_image.isNull() ? QWidget::sizeHint() : m_image.size().boundedTo(QSize(1024, 768));
}

void HvFitImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(130));
    const QRect target = imageRect();
    if (target.isEmpty())
        return;
    if (m_scaled.size() != target.size())
        m_scaled = QPixmap::fromImage(m_image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(target.topLeft(), m_scaled);
}
