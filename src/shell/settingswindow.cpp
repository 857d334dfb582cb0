// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settingswindow.h"

#include "flow/lastdayguard.h"
#include "shell/picturedecoder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quelbrin {

namespace {

// Builds the settings window as a page list driving a stacked widget, and each page's widgets
// write straight through the SettingsPort. Two flags keep the widgets and the port from feeding
// each other. loading_ is set while reload() pushes port values into the widgets, so their change
// slots write nothing back. writing_ is set by write() around a port change, so a reload() called
// while that change runs returns at once. The shop guard rows are rebuilt on every reload, the
// comment list is refilled keeping its selection, and a timer keeps the next-run label current.
constexpr const char* noWordsText = "（不填写）";
constexpr int pictureSide = 40;

// Uses the string's own size, so the bytes need not end at a null.
QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, 1536 bytes gives "1.5 KB", and 5242880 gives "5.0 MB".
QString sizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// A page's contents, scrolled when the window is small.
QWidget* scrolled(QWidget* contents) {
    // Resizable contents stretch to the area's width; scroll bars appear only when the contents
    // are larger than the area.
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(contents);
    return area;
}

QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return label;
}

} // namespace

SettingsWindow::SettingsWindow(SettingsPort& port, QWidget* parent)
    : QWidget(parent, Qt::Window), port_(port) {
    setWindowTitle(QStringLiteral("设置"));
    // Closing this window does not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    pages_ = new QListWidget(this);
    pages_->setFixedWidth(130);
    stack_ = new QStackedWidget(this);
    addPage(QStringLiteral("常规"), generalPage());
    addPage(QStringLiteral("自动获取"), collectingPage());
    addPage(QStringLiteral("提醒"), noticesPage());
    addPage(QStringLiteral("临期自动好评"), guardPage());
    addPage(QStringLiteral("评价用语"), commentsPage());
    addPage(QStringLiteral("数据"), dataPage());
    // A list row and a stack index match because addPage adds to both in the same order.
    connect(pages_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
    pages_->setCurrentRow(0);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(stack_, 1);
    resize(760, 460);

    // The planned time moves as runs go and the seller turns it off and on.
    auto* minute = new QTimer(this);
    minute->setInterval(30 * 1000);
    connect(minute, &QTimer::timeout, this, &SettingsWindow::showNextRun);
    minute->start();
    // Runs last because it fills widgets on every page.
    reload();
}

void SettingsWindow::addPage(const QString& title, QWidget* page) {
    pages_->addItem(title);
    stack_->addWidget(scrolled(page));
}

bool SettingsWindow::showPage(const QString& title) {
    // Matches the title exactly, so a partial title finds nothing.
    const QList<QListWidgetItem*> found = pages_->findItems(title, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    pages_->setCurrentItem(found.front());
    return true;
}

QWidget* SettingsWindow::generalPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    autostart_ = new QCheckBox(QStringLiteral("开机启动"), page);
    closeToTray_ = new QCheckBox(QStringLiteral("关闭窗口时隐藏到托盘"), page);
    layout->addWidget(autostart_);
    layout->addWidget(closeToTray_);
    if (!port_.hasTray())
        layout->addWidget(note(QStringLiteral("桌面没有托盘：关闭窗口即退出程序")));
    layout->addStretch(1);
    connect(autostart_, &QCheckBox::toggled, this, [this](bool on) {
        // The folder refused: the box shows what is really there.
        if (!loading_ && !write([&] { return port_.setAutostart(on); }))
            reload();
    });
    connect(closeToTray_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_)
            write([&] {
                port_.setCloseToTray(on);
                return true;
            });
    });
    return page;
}

QWidget* SettingsWindow::collectingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    autoCollect_ = new QCheckBox(QStringLiteral("自动获取"), page);
    period_ = new QSpinBox(page);
    // Bounds are 1 to 24 hours, so the port never receives a period outside them.
    period_->setRange(minPeriodHours, maxPeriodHours);
    period_->setPrefix(QStringLiteral("每 "));
    period_->setSuffix(QStringLiteral(" 小时"));
    nextRun_ = new QLabel(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("间隔"), page));
    row->addWidget(period_);
    row->addStretch(1);
    layout->addWidget(autoCollect_);
    layout->addLayout(row);
    layout->addWidget(nextRun_);
    layout->addWidget(note(QStringLiteral("窗口在托盘中时，程序按此间隔获取所有已登录店铺的订单")));
    layout->addStretch(1);
    connect(autoCollect_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_)
            return;
        write([&] {
            port_.setAutoCollect(on);
            return true;
        });
        // The planned time depends on both the switch and the period, so the label follows each
        // change.
        showNextRun();
    });
    connect(period_, &QSpinBox::valueChanged, this, [this](int hours) {
        if (loading_)
            return;
        write([&] {
            port_.setPeriodHours(hours);
            return true;
        });
        showNextRun();
    });
    return page;
}

QWidget* SettingsWindow::noticesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    lastDayNotice_ = new QCheckBox(QStringLiteral("订单评价期限不足1天时提醒"), page);
    layout->addWidget(lastDayNotice_);
    layout->addStretch(1);
    connect(lastDayNotice_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_)
            write([&] {
                port_.setLastDayNotice(on);
                return true;
            });
    });
    return page;
}

QWidget* SettingsWindow::guardPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(note(QStringLiteral("订单评价期限将尽时，以所选内容自动给出好评；每个店铺各自设置")));
    // Stays empty here; fillShops() fills it on each reload.
    shopRows_ = new QVBoxLayout;
    layout->addLayout(shopRows_);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsWindow::commentsPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    comments_ = new QListWidget(page);
    auto* buttons = new QVBoxLayout;
    // Makes a button, wires its click to act and stacks it in the column.
    const auto button = [&](const char* text, auto act) {
        auto* b = new QPushButton(QString::fromUtf8(text), page);
        connect(b, &QPushButton::clicked, this, act);
        buttons->addWidget(b);
    };
    // Adding and modifying go through a dialog, while deleting and moving act at once on the
    // current row.
    button("添加…", [this] { askComment(false); });
    button("修改…", [this] { askComment(true); });
    button("删除", [this] { removeSelectedComment(); });
    button("上移", [this] { moveSelectedComment(-1); });
    button("下移", [this] { moveSelectedComment(1); });
    buttons->addStretch(1);
    layout->addWidget(comments_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* SettingsWindow::dataPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    storePath_ = new QLabel(page);
    profilesPath_ = new QLabel(page);
    storeSize_ = new QLabel(page);
    for (QLabel* label : {storePath_, profilesPath_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
    }
    form->addRow(QStringLiteral("订单存档"), storePath_);
    form->addRow(QStringLiteral("存档大小"), storeSize_);
    form->addRow(QStringLiteral("店铺登录信息"), profilesPath_);
    auto* open = new QPushButton(QStringLiteral("打开所在文件夹"), page);
    connect(open, &QPushButton::clicked, this, [this] {
        // Opens the folder that holds the store, not the store file itself.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(port_.storePath()).absolutePath()));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(open);
    row->addStretch(1);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

bool SettingsWindow::write(const std::function<bool()>& change) {
    // Saves and restores the previous value, so a nested write does not clear the flag early.
    const bool was = writing_;
    writing_ = true;
    const bool done = change();
    writing_ = was;
    return done;
}

void SettingsWindow::reload() {
    // Told of its own change while the widget that made it is still at work: it already shows it,
    // and rebuilding now would pull that widget away under it.
    if (writing_)
        return;
    // Every setChecked or setValue below fires its slot, and each slot returns early while this is
    // set.
    loading_ = true;
    autostart_->setChecked(port_.autostart());
    closeToTray_->setChecked(port_.closeToTray());
    closeToTray_->setEnabled(port_.hasTray());
    autoCollect_->setChecked(port_.autoCollect());
    period_->setValue(port_.periodHours());
    lastDayNotice_->setChecked(port_.lastDayNotice());
    fillShops();
    // Passing the current row keeps the selection where it was after the refill.
    fillComments(comments_->currentRow());
    const QString store = port_.storePath();
    storePath_->setText(store);
    profilesPath_->setText(port_.profilesFolder());
    // The log beside it (WAL) is part of the store as it stands.
    storeSize_->setText(sizeText(QFileInfo(store).size() + QFileInfo(store + QStringLiteral("-wal")).size()));
    loading_ = false;
    showNextRun();
}

void SettingsWindow::showNextRun() {
    // An invalid time, used when auto-collect is off or nothing is planned, leaves the label
    // empty.
    const QDateTime next = port_.autoCollect() ? port_.nextRun() : QDateTime();
    nextRun_->setText(next.isValid() ? QStringLiteral("下次自动获取：%1").arg(next.toString(u"HH:mm"))
                                     : QString());
}

void SettingsWindow::fillShops() {
    // Takes items from the front until none are left, deleting each row widget along with its
    // layout item.
    while (QLayoutItem* item = shopRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read once, so every row offers the same list.
    const QStringList words = port_.comments();
    const std::vector<ShopGuardChoice> shops = port_.shops();
    if (shops.empty())
        shopRows_->addWidget(note(QStringLiteral("还没有登录过的店铺")));
    for (const ShopGuardChoice& shop : shops) {
        auto* row = new QWidget;
        // The seller id as object name is how shopRow() finds the row through findChild.
        row->setObjectName(qs(shop.seller));
        auto* layout = new QHBoxLayout(row);
        auto* picture = new QLabel(row);
        picture->setFixedSize(pictureSide, pictureSide);
        const DecodedPicture decoded = decodePicture(QByteArray::fromStdString(shop.picture));
        // A picture that does not decode leaves the label blank.
        if (!decoded.image.isNull())
            picture->setPixmap(QPixmap::fromImage(decoded.image.scaled(
                pictureSide, pictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        auto* nick = new QLabel(qs(shop.nick.empty() ? shop.seller : shop.nick), row);
        nick->setMinimumWidth(100);
        auto* on = new QCheckBox(QStringLiteral("临期自动好评"), row);
        on->setChecked(shop.guard.on);
        auto* hours = new QComboBox(row);
        for (const int choice : guardHourChoices)
            hours->addItem(QStringLiteral("剩余%1小时").arg(choice), choice);
        // A saved hour count that is not among the choices gives -1, so the first choice is shown
        // instead.
        hours->setCurrentIndex(std::max(0, hours->findData(shop.guard.hours)));
        auto* comment = new QComboBox(row);
        comment->addItem(QString::fromUtf8(noWordsText), QString());
        for (const QString& text : words)
            comment->addItem(text, text);
        const QString chosen = qs(shop.guard.comment);
        if (comment->findData(chosen) < 0)
            comment->addItem(chosen, chosen); // words kept though no longer saved
        comment->setCurrentIndex(std::max(0, comment->findData(chosen)));
        // Long saved words must not widen the page beyond the window.
        comment->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        comment->setMinimumContentsLength(10);
        layout->addWidget(picture);
        layout->addWidget(nick);
        layout->addWidget(on);
        layout->addWidget(hours);
        layout->addWidget(comment, 1);
        // The seller is copied because the lambda outlives the loop variable; the widgets it holds
        // belong to the row and go with it on the next rebuild.
        const std::string seller = shop.seller;
        const auto choose = [this, seller, on, hours, comment] {
            if (loading_)
                return;
            // Every change sends all three values, so the port always receives a whole setting.
            const GuardSettings guard{on->isChecked(), hours->currentData().toInt(),
                                      comment->currentData().toString().toStdString()};
            write([&] {
                port_.setGuard(seller, guard);
                return true;
            });
        };
        connect(on, &QCheckBox::toggled, this, choose);
        connect(hours, &QComboBox::currentIndexChanged, this, choose);
        connect(comment, &QComboBox::currentIndexChanged, this, choose);
        shopRows_->addWidget(row);
    }
}

QWidget* SettingsWindow::shopRow(const std::string& seller) const {
    return findChild<QWidget*>(qs(seller));
}

void SettingsWindow::fillComments(int select) {
    // Blocks the list's signals while it is cleared and refilled.
    const QSignalBlocker quiet(comments_);
    comments_->clear();
    comments_->addItems(port_.comments());
    if (comments_->count() > 0)
        comments_->setCurrentRow(std::clamp(select, 0, comments_->count() - 1));
}

bool SettingsWindow::addComment(const QString& text) {
    if (!write([&] { return port_.addComment(text); }))
        return false;
    reload();
    // reload() kept the old row, so the last row is selected instead.
    comments_->setCurrentRow(comments_->count() - 1);
    return true;
}

bool SettingsWindow::replaceSelectedComment(const QString& text) {
    // With nothing selected this is -1, which the port refuses, so the call returns false.
    const int row = comments_->currentRow();
    if (!write([&] { return port_.replaceComment(row, text); }))
        return false;
    reload();
    return true;
}

bool SettingsWindow::removeSelectedComment() {
    const int row = comments_->currentRow();
    if (!write([&] { return port_.removeComment(row); }))
        return false;
    reload();
    return true;
}

bool SettingsWindow::moveSelectedComment(int by) {
    const int row = comments_->currentRow();
    // For example, row 2 with by -1 asks to move 2 to 1, and the selection then follows to row 1;
    // a refused move changes nothing.
    if (!write([&] { return port_.moveComment(row, row + by); }))
        return false;
    reload();
    comments_->setCurrentRow(row + by);
    return true;
}

void SettingsWindow::askComment(bool replacing) {
    QListWidgetItem* current = comments_->currentItem();
    // Replacing needs a selected item, but adding does not.
    if (replacing && current == nullptr)
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("评价用语"), QStringLiteral("评价内容"), QLineEdit::Normal,
                              replacing ? current->text() : QString(), &ok);
    // Cancel leaves ok false, and nothing is written.
    if (ok)
        replacing ? replaceSelectedComment(text) : addComment(text);
}

} // namespace quelbrin
