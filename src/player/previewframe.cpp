/*
 * Holds the single shared preview image behind a mutex; each read returns a copy of the image
 * taken under the lock.
 */
#include "player/previewframe.h"

#include <utility>

PreviewFrame previewFrame;

QImage PreviewFrame::image() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

void PreviewFrame::setImage(const QImage &image) {
    // Declared before the lock so that it is destroyed after the lock is released, and the old
    // image is freed outside the lock.
    QImage old;
    std::lock_guard<std::mutex> lock(m_mutex);
    old = std::exchange(m_image, image);
}

void PreviewFrame::setImage(QImage &&image) {
    QImage old;
    std::lock_guard<std::mutex> lock(m_mutex);
    old = std::exchange(m_image, std::move(image));
}

void PreviewFrame::clear() {
    setImage(QImage());
}
