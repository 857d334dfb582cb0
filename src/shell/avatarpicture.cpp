// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/avatarpicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPen>

// The resource lives in a static library, so it has to be registered by hand.
static void registerShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace quelbrin {

AvatarPicture::AvatarPicture(QWidget* parent) : QWidget(parent) {
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered);
    // The shops' menu opens from here, by pointer or by keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("店铺（单击切换、添加或移除店铺）"));
    setAccessibleName(QStringLiteral("店铺"));
    showPlaceholder();
}

void AvatarPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AvatarPicture::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        event->accept();
        Q_EMIT clicked();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

AvatarPicture::~AvatarPicture() {
    clear();
}

void AvatarPicture::showPlaceholder() {
    clear();
    still_ = QImage(QStringLiteral(":/quelbrin/avatar-placeholder.png"));
    update();
}

void AvatarPicture::clear() {
    if (movie_)
        movie_->stop();
    movie_.reset();
    movieBuffer_.reset();
    movieBytes_.clear();
    still_ = QImage();
}

void AvatarPicture::setPictureBytes(const Bytes& bytes) {
    clear();
    update();
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    DecodedPicture decoded = decodePicture(raw);
    switch (decoded.verdict) {
    case PictureVerdict::notPicture:
        return;
    case PictureVerdict::refused:
        showPlaceholder();
        return;
    case PictureVerdict::still:
        still_ = std::move(decoded.image);
        return;
    case PictureVerdict::animated: {
        movieBytes_ = raw;
        movieBuffer_ = std::make_unique<QBuffer>(&movieBytes_);
        movieBuffer_->open(QIODevice::ReadOnly);
        movie_ = std::make_unique<QMovie>(movieBuffer_.get(), QByteArrayLiteral("GIF"));
        connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
        // Starting shows the first frame at once.
        if (movie_->isValid())
            movie_->start();
        if (movie_->currentImage().isNull())
            clear();
        return;
    }
    }
}

bool AvatarPicture::hasPicture() const {
    return !currentImage().isNull();
}

bool AvatarPicture::isAnimated() const {
    return movie_ && movie_->state() == QMovie::Running;
}

QImage AvatarPicture::currentImage() const {
    return movie_ ? movie_->currentImage() : still_;
}

void AvatarPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage image = currentImage();
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

} // namespace quelbrin
