// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ratingdialog.h"

#include "shell/commentbook.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelbrin {

namespace {

QString resultName(RatingResult result) {
    switch (result) {
    case RatingResult::good:
        return QStringLiteral("好评");
    case RatingResult::neutral:
        return QStringLiteral("中评");
    case RatingResult::bad:
        return QStringLiteral("差评");
    }
    return {};
}

} // namespace

RatingDialog::RatingDialog(int count, CommentBook& comments, QWidget* parent)
    : RatingDialog(count, 0, 0, comments, parent) {}

QString RatingDialog::countText(int selected, int expired, int unconfirmed) {
    const int count = selected - expired - unconfirmed;
    if (expired == 0 && unconfirmed == 0)
        return QStringLiteral("评价所选%1单").arg(count);
    QString text = QStringLiteral("所选%1单中").arg(selected);
    if (expired > 0)
        text += QStringLiteral("%1单已过评价期限，").arg(expired);
    if (unconfirmed > 0)
        text += QStringLiteral("%1单待确认，").arg(unconfirmed);
    return text + QStringLiteral("将评价%1单").arg(count);
}

RatingDialog::RatingDialog(int selected, int expired, int unconfirmed, CommentBook& comments, QWidget* parent)
    : QDialog(parent), count_(selected - expired - unconfirmed), comments_(comments) {
    setWindowTitle(QStringLiteral("批量评价"));
    auto* layout = new QVBoxLayout(this);

    countLabel_ = new QLabel(countText(selected, expired, unconfirmed), this);
    layout->addWidget(countLabel_);

    auto* choiceRow = new QHBoxLayout;
    choiceGroup_ = new QButtonGroup(this);
    for (const RatingResult result : {RatingResult::good, RatingResult::neutral, RatingResult::bad}) {
        auto* button = new QRadioButton(resultName(result), this);
        choiceGroup_->addButton(button);
        choiceRow->addWidget(button);
        choices_[static_cast<std::size_t>(result)] = button;
    }
    choiceRow->addStretch();
    choice(RatingResult::good).setChecked(true);
    layout->addLayout(choiceRow);

    layout->addWidget(new QLabel(QStringLiteral("评价内容"), this));
    commentBox_ = new QComboBox(this);
    commentBox_->setEditable(true);
    // What the seller types is sent as typed; it becomes a saved comment only by 保存.
    commentBox_->setInsertPolicy(QComboBox::NoInsert);
    commentBox_->setCompleter(nullptr);
    commentBox_->setMinimumWidth(420);
    layout->addWidget(commentBox_);

    auto* bookRow = new QHBoxLayout;
    saveButton_ = new QPushButton(QStringLiteral("保存为常用评语"), this);
    changeButton_ = new QPushButton(QStringLiteral("修改所选评语"), this);
    removeButton_ = new QPushButton(QStringLiteral("删除所选评语"), this);
    for (QPushButton* button : {saveButton_, changeButton_, removeButton_}) {
        button->setAutoDefault(false);
        bookRow->addWidget(button);
    }
    bookRow->addStretch();
    layout->addLayout(bookRow);
    connect(saveButton_, &QPushButton::clicked, this, &RatingDialog::saveComment);
    connect(changeButton_, &QPushButton::clicked, this, &RatingDialog::changeComment);
    connect(removeButton_, &QPushButton::clicked, this, &RatingDialog::removeComment);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &RatingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RatingDialog::reject);
    // Nothing left to rate: the dialog still says why.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(count_ > 0);
    layout->addWidget(buttons);

    reloadComments(0);
}

RatingResult RatingDialog::result() const {
    for (const RatingResult result : {RatingResult::neutral, RatingResult::bad})
        if (choice(result).isChecked())
            return result;
    return RatingResult::good;
}

QString RatingDialog::comment() const {
    return commentBox_->currentText();
}

QString RatingDialog::confirmationText(int count, RatingResult result) {
    return QStringLiteral("确定给所选%1单全部%2吗？").arg(count).arg(resultName(result));
}

void RatingDialog::accept() {
    const RatingResult chosen = result();
    if (chosen != RatingResult::good) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("确认评价"), confirmationText(count_, chosen),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    QDialog::accept();
}

void RatingDialog::reloadComments(int select) {
    const QString typed = commentBox_->currentText();
    const QStringList saved = comments_.comments();
    commentBox_->clear();
    commentBox_->addItems(saved);
    if (select >= 0 && select < saved.size())
        commentBox_->setCurrentIndex(select);
    else
        commentBox_->setEditText(typed);
    const bool any = !saved.isEmpty();
    changeButton_->setEnabled(any);
    removeButton_->setEnabled(any);
}

void RatingDialog::saveComment() {
    const QString text = commentBox_->currentText();
    if (comments_.add(text))
        reloadComments(static_cast<int>(comments_.comments().size()) - 1);
}

void RatingDialog::changeComment() {
    const int index = commentBox_->currentIndex();
    if (comments_.replace(index, commentBox_->currentText()))
        reloadComments(index);
}

void RatingDialog::removeComment() {
    const int index = commentBox_->currentIndex();
    if (comments_.remove(index))
        reloadComments(std::min(index, static_cast<int>(comments_.comments().size()) - 1));
}

} // namespace quelbrin
