// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/statusstrip.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <algorithm>

namespace quelbrin {

namespace {

// Sets two labels side by side at fixed widths, then gives part 1 two children at its right end,
// the summary label and the progress bar. placeRightEnd() runs after each change to either child
// and recomputes their geometry and part 1's right margin, so the message text stops before them.
// An event filter turns left clicks on part 1 into messageClicked. setPartText and partText ignore
// an index outside 0-1, while part() uses at() and so throws.
constexpr int progressWidth = 160;
constexpr int gap = 6;

} // namespace

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    int left = 0;
    // Each label starts where the previous one ended, so part 1 starts at partWidths[0].
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        auto* label = new QLabel(this);
        label->setGeometry(left, 0, partWidths[i], height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->setMargin(2);
        parts_[i] = label;
        left += partWidths[i];
    }
    parts_[1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    parts_[0]->setText(QStringLiteral("状态"));
    parts_[1]->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter see part 1's clicks, since a QLabel emits no click signal.
    parts_[1]->installEventFilter(this);

    summary_ = new QLabel(parts_[1]);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary_->hide();
    progress_ = new QProgressBar(parts_[1]);
    // Shows value over maximum, for example "3/10".
    progress_->setFormat(QStringLiteral("%v/%m"));
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setTextVisible(true);
    progress_->hide();
    placeRightEnd();
}

bool StatusStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parts_[1] && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Q_EMIT messageClicked();
    // Passes the event on, so the click is seen but not consumed.
    return QWidget::eventFilter(watched, event);
}

void StatusStrip::setSummaryText(const QString& text) {
    summary_->setText(text);
    summary_->setVisible(!text.isEmpty());
    placeRightEnd();
}

void StatusStrip::setProgress(int done, int total) {
    if (total <= 0) {
        progress_->hide();
        // A total of 0 or less hides the bar and resets it.
        progress_->reset();
    } else {
        progress_->setRange(0, total);
        // For example, done 12 of 10 shows 10, and done -1 shows 0.
        progress_->setValue(std::clamp(done, 0, total));
        progress_->show();
    }
    placeRightEnd();
}

void StatusStrip::placeRightEnd() {
    QLabel* message = parts_[1];
    const int inner = message->frameWidth();
    // Traced with width 500 and frame 1: right starts at 499, the bar takes 339-499, and the gap
    // leaves 333; a 50-pixel summary becomes 62 wide at 271, so the margin is 500-1-271 = 228.
    int right = message->width() - inner;
    if (!progress_->isHidden()) {
        right -= progressWidth;
        progress_->setGeometry(right, inner + 1, progressWidth, height - 2 * (inner + 1));
        right -= gap;
    }
    if (!summary_->isHidden()) {
        // The text's own advance plus a gap on each side, so the width follows the text.
        const int width = summary_->fontMetrics().horizontalAdvance(summary_->text()) + 2 * gap;
        right -= width;
        summary_->setGeometry(right, inner, width, height - 2 * inner);
    }
    // The message stops where the right-end widgets begin.
    message->setContentsMargins(0, 0, message->width() - inner - right, 0);
}

void StatusStrip::setPartText(int part, const QString& text) {
    if (part < 0 || part >= static_cast<int>(parts_.size()))
        return;
    QLabel* label = parts_[static_cast<std::size_t>(part)];
    label->setText(text);
    // A long message runs under the counts and the progress bar; the pointer reads it whole.
    if (label == parts_[1])
        label->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

QString StatusStrip::partText(int part) const {
    if (part < 0 || part >= static_cast<int>(parts_.size()))
        return {};
    return parts_[static_cast<std::size_t>(part)]->text();
}

QLabel* StatusStrip::part(int index) const {
    return parts_.at(static_cast<std::size_t>(index));
}

} // namespace quelbrin
