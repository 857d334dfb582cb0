// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/commentbook.h"

#include <QSettings>

namespace quelbrin {

namespace {

const QString key = QStringLiteral("rating/savedComments");

} // namespace

CommentBook::CommentBook(QSettings& settings) : settings_(settings) {}

QStringList CommentBook::comments() const {
    // A seller who removed every comment keeps an empty list; only a first start gets the default.
    if (!settings_.contains(key))
        return {QString::fromUtf8(firstComment)};
    return settings_.value(key).toStringList();
}

bool CommentBook::add(const QString& comment) {
    QStringList all = comments();
    const QString text = comment.trimmed();
    if (text.isEmpty() || all.contains(text))
        return false;
    all.append(text);
    store(all);
    return true;
}

bool CommentBook::replace(int index, const QString& comment) {
    QStringList all = comments();
    const QString text = comment.trimmed();
    if (index < 0 || index >= all.size() || text.isEmpty() || all.contains(text))
        return false;
    all[index] = text;
    store(all);
    return true;
}

bool CommentBook::remove(int index) {
    QStringList all = comments();
    if (index < 0 || index >= all.size())
        return false;
    all.removeAt(index);
    store(all);
    return true;
}

bool CommentBook::move(int from, int to) {
    QStringList all = comments();
    if (from < 0 || from >= all.size() || to < 0 || to >= all.size() || from == to)
        return false;
    all.move(from, to);
    store(all);
    return true;
}

void CommentBook::store(const QStringList& comments) {
    settings_.setValue(key, comments);
    settings_.sync();
}

} // namespace quelbrin
