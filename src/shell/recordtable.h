// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program's record windows (评价记录, 运行记录) share: a read-only table of whole lines,
// Ctrl+C on it as the lists copy theirs, and a CSV file written whole where the seller picks.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QTreeWidget;
class QWidget;

namespace quelbrin {

// A table of lines selected whole, the columns as wide as given, the last one stretched.
QTreeWidget* makeRecordTable(QWidget* parent, const std::vector<std::string>& titles,
                             const std::vector<int>& widths);
// The table's lines replaced by rows; a cell cut by its column shows whole in its tip.
void fillRecordTable(QTreeWidget& table, const std::vector<std::vector<std::string>>& rows);
// 全部店铺 and then each shop by seller id under its name; the choice stays if its shop is still there.
void fillShopChoices(QComboBox& box, const std::map<std::string, std::string>& shops);
// The positions of the selected lines, from the top.
std::vector<std::size_t> selectedRecordRows(const QTreeWidget& table);
// text on the clipboard; false when there is no clipboard.
bool copyRecordText(const std::string& text);
// text as the file at path, put in place whole, so a failed write never leaves half a file.
bool writeWholeFile(const QString& path, const std::string& text);
// Asks where to write name-yyyyMMdd.csv (the documents folder offered), writes it with write, and
// says so when that failed.
void exportCsvAsked(QWidget* parent, const QString& name, const std::function<bool(const QString&)>& write);

// Ctrl+C where the lines are: the key works on the table, as in the order lists.
class CopyKeyFilter : public QObject {
public:
    CopyKeyFilter(QWidget& table, std::function<void()> copy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> copy_;
};

} // namespace quelbrin
