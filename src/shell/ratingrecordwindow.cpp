// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ratingrecordwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace quelbrin {

namespace {

constexpr std::array<int, recordColumnCount> columnWidths{110, 160, 110, 140, 50, 220, 70, 180};

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Seconds since the epoch at the start of day, in the seller's own time zone.
std::int64_t startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace

RatingRecordWindow::RatingRecordWindow(RatingRecordSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source) {
    setWindowTitle(QStringLiteral("评价记录"));
    setAttribute(Qt::WA_QuitOnClose, false);

    shop_ = new QComboBox(this);
    way_ = new QComboBox(this);
    way_->addItem(QStringLiteral("全部方式"), -1);
    for (const RatingWay way : {RatingWay::hand, RatingWay::batch, RatingWay::guard})
        way_->addItem(qs(wayText(way)), static_cast<int>(way));
    byDate_ = new QCheckBox(QStringLiteral("日期"), this);
    from_ = new QDateEdit(QDate::currentDate().addDays(-30), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    export_ = new QPushButton(QStringLiteral("导出CSV…"), this);
    count_ = new QLabel(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("店铺"), this));
    filters->addWidget(shop_);
    filters->addWidget(new QLabel(QStringLiteral("方式"), this));
    filters->addWidget(way_);
    filters->addSpacing(8);
    filters->addWidget(byDate_);
    filters->addWidget(from_);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(to_);
    filters->addStretch(1);
    filters->addWidget(count_);
    filters->addWidget(export_);

    table_ = new QTreeWidget(this);
    table_->setColumnCount(recordColumnCount);
    QStringList titles;
    for (const std::string& title : recordTitles())
        titles << qs(title);
    table_->setHeaderLabels(titles);
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->header()->setStretchLastSection(true);
    for (int c = 0; c < recordColumnCount; ++c)
        table_->setColumnWidth(c, columnWidths[static_cast<std::size_t>(c)]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    resize(1100, 520);

    // The list's own copy: the key works where the lines are, as in the order lists.
    table_->installEventFilter(this);
    for (QComboBox* box : {shop_, way_})
        connect(box, &QComboBox::currentIndexChanged, this, &RatingRecordWindow::applyFilter);
    connect(byDate_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        applyFilter();
    });
    for (QDateEdit* edit : {from_, to_})
        connect(edit, &QDateEdit::dateChanged, this, &RatingRecordWindow::applyFilter);
    connect(export_, &QPushButton::clicked, this, &RatingRecordWindow::chooseExportFile);
    refresh();
}

bool RatingRecordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelectedRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RatingRecordWindow::refresh() {
    all_ = source_.ratings();
    fillShops();
    applyFilter();
}

void RatingRecordWindow::fillShops() {
    // Every shop the record names, under its latest nick; the choice stays if the shop is still there.
    const QString chosen = shop_->currentData().toString();
    std::map<std::string, std::string> shops;
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
        shops[it->seller] = shopText(*it);
    const QSignalBlocker quiet(shop_);
    shop_->clear();
    shop_->addItem(QStringLiteral("全部店铺"), QString());
    for (const auto& [seller, name] : shops)
        shop_->addItem(qs(name), qs(seller));
    shop_->setCurrentIndex(std::max(0, shop_->findData(chosen)));
}

RecordFilter RatingRecordWindow::filter() const {
    RecordFilter filter;
    filter.seller = shop_->currentData().toString().toStdString();
    if (const int way = way_->currentData().toInt(); way >= 0)
        filter.way = static_cast<RatingWay>(way);
    if (byDate_->isChecked()) {
        // Both days whole, whichever way round they were given.
        const QDate first = std::min(from_->date(), to_->date());
        const QDate last = std::max(from_->date(), to_->date());
        filter.from = startOf(first);
        filter.to = startOf(last.addDays(1));
    }
    return filter;
}

void RatingRecordWindow::applyFilter() {
    shown_ = filterRecord(all_, filter());
    table_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(shown_.size()));
    for (const RecordedRating& rating : shown_) {
        const RecordCells cells = recordCells(rating);
        QStringList texts;
        for (const std::string& cell : cells)
            texts << qs(cell);
        auto* item = new QTreeWidgetItem(texts);
        // Long words and reasons are cut by the column; the tip shows them whole.
        for (int c = 0; c < recordColumnCount; ++c)
            item->setToolTip(c, texts[c]);
        items.append(item);
    }
    table_->addTopLevelItems(items);
    count_->setText(QStringLiteral("共%1条").arg(shown_.size()));
    export_->setEnabled(!shown_.empty());
}

bool RatingRecordWindow::copySelectedRows() {
    std::vector<RecordedRating> selected;
    for (int row = 0; row < table_->topLevelItemCount(); ++row)
        if (table_->topLevelItem(row)->isSelected())
            selected.push_back(shown_[static_cast<std::size_t>(row)]);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selected.empty() || clipboard == nullptr)
        return false;
    clipboard->setText(qs(recordAsTabSeparatedText(selected)));
    return true;
}

bool RatingRecordWindow::exportCsv(const QString& path) const {
    const std::string text = recordAsCsv(shown_);
    // Written aside and put in place whole, so a failed write never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

void RatingRecordWindow::chooseExportFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("评价记录-%1.csv").arg(QDate::currentDate().toString(u"yyyyMMdd")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), suggested,
                                                      QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    if (!exportCsv(path))
        QMessageBox::warning(this, QStringLiteral("导出CSV"), QStringLiteral("无法写入文件：%1").arg(path));
}

} // namespace quelbrin
