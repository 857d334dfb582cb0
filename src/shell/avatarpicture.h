// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seller's picture, stretched to the box. The decoder is chosen by the leading signature alone;
// bytes of any other kind leave the box without a picture, and a picture beyond the limits shows the
// placeholder.
#include "fetch/bytes.h"
#include "shell/picturedecoder.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <memory>

class QMovie;

namespace quelbrin {

class AvatarPicture : public QWidget {
    Q_OBJECT
public:
    explicit AvatarPicture(QWidget* parent = nullptr);
    ~AvatarPicture() override;

    // Drops the picture shown so far, then shows the bytes if their kind is one of the listed ones.
    void setPictureBytes(const Bytes& bytes);
    void showPlaceholder();

    bool hasPicture() const;
    bool isAnimated() const;
    // The picture as painted now (the current frame of an animation); null when empty.
    QImage currentImage() const;

Q_SIGNALS:
    // A left click, or Space, Enter or the Menu key while it has the focus.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clear();

    QImage still_;
    QByteArray movieBytes_;
    std::unique_ptr<QBuffer> movieBuffer_;
    std::unique_ptr<QMovie> movie_;
};

} // namespace quelbrin
