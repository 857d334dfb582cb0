// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asked before a rating batch: how many orders, which result, and the comment, with the seller's
// saved comments to pick from and to add to, change or remove. 中评 and 差评 are confirmed once more.
#include "flow/ports.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quelbrin {

class CommentBook;

class RatingDialog : public QDialog {
    Q_OBJECT
public:
    RatingDialog(int count, CommentBook& comments, QWidget* parent = nullptr);
    // selected rows, of which expired are past their rating window and unconfirmed are 待确认:
    // neither is submitted, and the dialog says so before the seller confirms.
    RatingDialog(int selected, int expired, int unconfirmed, CommentBook& comments,
                 QWidget* parent = nullptr);

    RatingResult result() const;
    // The text in the comment box, as typed.
    QString comment() const;

    // The question asked before a 中评 or 差评 of count orders.
    static QString confirmationText(int count, RatingResult result);
    // 评价所选N单, or with rows left out: 所选12单中2单已过评价期限，1单待确认，将评价9单.
    static QString countText(int selected, int expired, int unconfirmed);

    QLabel& countLabel() const { return *countLabel_; }
    QRadioButton& choice(RatingResult result) const { return *choices_[static_cast<std::size_t>(result)]; }
    QComboBox& commentBox() const { return *commentBox_; }
    QPushButton& saveButton() const { return *saveButton_; }
    QPushButton& changeButton() const { return *changeButton_; }
    QPushButton& removeButton() const { return *removeButton_; }

public Q_SLOTS:
    void accept() override;

private:
    void reloadComments(int select);
    void saveComment();
    void changeComment();
    void removeComment();

    int count_;
    CommentBook& comments_;
    QLabel* countLabel_;
    QButtonGroup* choiceGroup_;
    std::array<QRadioButton*, 3> choices_{};
    QComboBox* commentBox_;
    QPushButton* saveButton_;
    QPushButton* changeButton_;
    QPushButton* removeButton_;
};

} // namespace quelbrin
