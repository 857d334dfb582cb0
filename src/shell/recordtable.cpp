// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/recordtable.h"

#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTreeWidget>

namespace quelbrin {

namespace {

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QTreeWidget* makeRecordTable(QWidget* parent, const std::vector<std::string>& titles,
                             const std::vector<int>& widths) {
    auto* table = new QTreeWidget(parent);
    table->setColumnCount(static_cast<int>(titles.size()));
    QStringList labels;
    for (const std::string& title : titles)
        labels << qs(title);
    table->setHeaderLabels(labels);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setAllColumnsShowFocus(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->header()->setStretchLastSection(true);
    for (std::size_t c = 0; c < widths.size(); ++c)
        table->setColumnWidth(static_cast<int>(c), widths[c]);
    return table;
}

void fillRecordTable(QTreeWidget& table, const std::vector<std::vector<std::string>>& rows) {
    table.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::vector<std::string>& row : rows) {
        QStringList texts;
        for (const std::string& cell : row)
            texts << qs(cell);
        auto* item = new QTreeWidgetItem(texts);
        for (int c = 0; c < texts.size(); ++c)
            item->setToolTip(c, texts[c]);
        items.append(item);
    }
    table.addTopLevelItems(items);
}

void fillShopChoices(QComboBox& box, const std::map<std::string, std::string>& shops) {
    const QString chosen = box.currentData().toString();
    const QSignalBlocker quiet(box);
    box.clear();
    box.addItem(QStringLiteral("全部店铺"), QString());
    for (const auto& [seller, name] : shops)
        box.addItem(qs(name), qs(seller));
    box.setCurrentIndex(std::max(0, box.findData(chosen)));
}

std::vector<std::size_t> selectedRecordRows(const QTreeWidget& table) {
    std::vector<std::size_t> rows;
    for (int row = 0; row < table.topLevelItemCount(); ++row)
        if (table.topLevelItem(row)->isSelected())
            rows.push_back(static_cast<std::size_t>(row));
    return rows;
}

bool copyRecordText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setText(qs(text));
    return true;
}

bool writeWholeFile(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

void exportCsvAsked(QWidget* parent, const QString& name, const std::function<bool(const QString&)>& write) {
    // The documents folder where the desktop has one, the home folder otherwise.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("%1-%2.csv").arg(name, QDate::currentDate().toString(u"yyyyMMdd")));
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出CSV"), suggested,
                                                      QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    if (!write(path))
        QMessageBox::warning(parent, QStringLiteral("导出CSV"), QStringLiteral("无法写入文件：%1").arg(path));
}

CopyKeyFilter::CopyKeyFilter(QWidget& table, std::function<void()> copy)
    : QObject(&table), copy_(std::move(copy)) {
    table.installEventFilter(this);
}

bool CopyKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quelbrin
