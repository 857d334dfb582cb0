// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seller's saved rating comments, kept in the settings. The first time there is one.
#include <QString>
#include <QStringList>

class QSettings;

namespace quelbrin {

class CommentBook {
public:
    static constexpr const char* firstComment = "买家付款及时，沟通顺畅，欢迎再次光临！";

    explicit CommentBook(QSettings& settings);

    QStringList comments() const;
    // Each answers false and changes nothing for an empty text, a text already saved or an index
    // with no comment.
    bool add(const QString& comment);
    bool replace(int index, const QString& comment);
    bool remove(int index);
    // The comment at from goes to position to, the others keeping their order.
    bool move(int from, int to);

private:
    void store(const QStringList& comments);

    QSettings& settings_;
};

} // namespace quelbrin
