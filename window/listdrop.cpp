#include "window/listdrop.h"

#include "listcheck/summarycounts.h"

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <system_error>

namespace window {

namespace {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

QString checkedText(qint64 rows, bool saved)
{
    return saved ? QStringLiteral("已核验 %1 行，结果已保存").arg(rows)
                 : QStringLiteral("已核验 %1 行，结果未保存").arg(rows);
}

const QString kCancelledText = QStringLiteral("核验已取消，未写入文件");

// The status line already names the list and is narrow: a problem with the
// list goes without its path, one with another file keeps only its name.
QString checkFailedText(const QString &input, const listcheck::Problem &failure)
{
    const QString where = failure.line > 0 ? QStringLiteral("第 %1 行：").arg(failure.line) : QString();
    QString text;
    if (failure.file.isEmpty())
        text = failure.message;
    else if (failure.file == input)
        text = where + failure.message;
    else if (QFileInfo(failure.file).isAbsolute())
        text = fileName(failure.file) + QStringLiteral("：") + where + failure.message;
    else
        text = listcheck::problemText(failure);
    return QStringLiteral("无法核验 %1：%2").arg(fileName(input), text);
}

QString saveFailedText(const QString &target, const QString &error)
{
    return QStringLiteral("无法保存 %1：%2").arg(fileName(target), error);
}

QString sameAsInputText(const QString &input)
{
    return QStringLiteral("不能覆盖原名单 %1，结果未保存").arg(fileName(input));
}

// Moves the checked result to where the user wants it. A rename replaces an
// existing file in one step; across file systems the copy goes through a
// file beside the target that is renamed into place, so a failed copy leaves
// the target as it was.
bool moveFile(const QString &from, const QString &to, QString *error)
{
    std::error_code renameError;
    std::filesystem::rename(QFileInfo(from).filesystemAbsoluteFilePath(), QFileInfo(to).filesystemAbsoluteFilePath(),
                            renameError);
    if (!renameError)
        return true;

    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = in.errorString();
            return false; // QSaveFile discards its file
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            *error = out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    in.remove();
    return true;
}

// A workbook the list check reads, by the name a clerk gave it (web systems
// export tables as .html and Excel 2003 XML as .xml too); the check itself
// tells the file by its content.
bool isWorkbookName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char16_t *known : {u"xlsx", u"xlsm", u"xls", u"html", u"htm", u"xml"}) {
        if (suffix.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void showSummary(QWidget *parent, const listcheck::Summary &summary, const QString &savedFile)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    ListDrop::summaryText(summary, savedFile), QMessageBox::Ok, parent);
    QPushButton *openFolder = box.addButton(QStringLiteral("打开所在文件夹"), QMessageBox::ActionRole);
    if (!summary.problems.isEmpty()) {
        constexpr qsizetype kShown = 200; // the box is no place for a million lines
        QStringList shown;
        for (qsizetype i = 0; i < summary.problems.size() && i < kShown; ++i)
            shown << listcheck::problemText(summary.problems.at(i));
        if (summary.problems.size() > kShown)
            shown << QStringLiteral("……");
        box.setDetailedText(shown.join(u'\n'));
    }
    box.exec();
    if (box.clickedButton() == openFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(savedFile).absolutePath()));
}

} // namespace

// One dropped list, from the drop until the status line tells the outcome.
// The worker thread writes the figures and the results; the window reads the
// results only after the worker has ended.
struct ListDrop::Run {
    QString input;
    QString task; // what the progress dialog says is being done
    QElapsedTimer clock;
    QTemporaryDir temp;
    QString checked; // the result inside temp, until it is moved

    std::atomic_bool cancel{false};
    std::atomic<qint64> bytesDone{0};
    std::atomic<qint64> bytesTotal{-1};
    std::atomic<qint64> rows{0};

    bool checkedOk = false;
    listcheck::Summary summary; // its failure says why the check failed
    QString error;              // why the move failed
    QString target;
    bool onlyProblems = false; // checked again with only the rows needing attention
    bool saved = false;
    QString outcome; // the status line once an unwanted result is removed
};

ListDrop::ListDrop(QWidget *window, QLabel *status, QString dbFile)
    : QObject(window), window_(window), status_(status), dbFile_(std::move(dbFile)),
      saveQuestion_([window](const QString &proposed) { return ListDrop::askWhereToSave(window, proposed); }),
      summary_(
          [window](const listcheck::Summary &summary, const QString &saved) { showSummary(window, summary, saved); }),
      check_(&listcheck::checkList)
{
    // Drags of files over the card's controls come on to the window: the
    // number box refuses files, the other controls take no drops.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &ListDrop::showProgress);
}

ListDrop::~ListDrop()
{
    if (run_)
        run_->cancel = true;
    if (worker_)
        worker_->wait();
    delete progress_;
}

void ListDrop::setSaveQuestion(SaveQuestionFn fn) { saveQuestion_ = std::move(fn); }
void ListDrop::setSummary(SummaryFn fn) { summary_ = std::move(fn); }
void ListDrop::setCheck(CheckFn fn) { check_ = std::move(fn); }

bool ListDrop::isRunning() const { return run_ != nullptr; }

QString ListDrop::proposedOutput(const QString &input)
{
    const QFileInfo info(input);
    const QString suffix = isWorkbookName(input) ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-核验结果") + suffix);
}

ListDrop::SaveAnswer ListDrop::askWhereToSave(QWidget *parent, const QString &proposedPath)
{
    const bool workbook = proposedPath.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    QFileDialog dialog(parent, QStringLiteral("保存核验结果"), proposedPath,
                       workbook ? QStringLiteral("Excel 工作簿 (*.xlsx)") : QStringLiteral("CSV 文件 (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The platform's own dialog takes no extra control.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *onlyProblems = new QCheckBox(QStringLiteral("只保存需要注意的行（无效、重复、性别或出生日期不符）"), &dialog);
    onlyProblems->setObjectName(QStringLiteral("onlyProblems"));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(onlyProblems, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), onlyProblems->isChecked()};
}

QString ListDrop::summaryText(const listcheck::Summary &summary, const QString &savedFile)
{
    QString text = QStringLiteral("已核验 %1 行，结果已保存到\n%2\n").arg(summary.rows).arg(savedFile);
    // Which sheet, column and header row were read, so a wrong guess shows.
    const QStringList checked = listcheck::checkedLines(summary, identity::Language::Chinese);
    if (!checked.isEmpty())
        text += QLatin1Char('\n') + checked.join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const auto &[verdict, count] : listcheck::verdictCounts(summary, identity::Language::Chinese))
        text += QStringLiteral("\n%1：%2").arg(verdict).arg(count);
    // The total rows only where there are some: they are not checked.
    if (const auto [label, count] = listcheck::totalRowCount(summary, identity::Language::Chinese); count > 0)
        text += QStringLiteral("\n%1：%2").arg(label).arg(count);
    // The document types only where there are some: most lists hold one or two.
    text += QStringLiteral("\n\n证件类型：");
    for (const auto &[type, count] : listcheck::typeCounts(summary, identity::Language::Chinese)) {
        if (count > 0)
            text += QStringLiteral("\n%1：%2").arg(type).arg(count);
    }
    text +=
        QStringLiteral("\n\n重复的行：%1（%2 人出现不止一次）").arg(summary.duplicateRows).arg(summary.repeatedPersons);
    text += QStringLiteral("\n性别或出生日期与号码不符：%1 行").arg(summary.crossMismatches);
    if (summary.unreadableValues > 0)
        text += QStringLiteral("\n无法识别的性别或出生日期：%1 处").arg(summary.unreadableValues);
    if (!summary.problems.isEmpty())
        text += QStringLiteral("\n\n有 %1 处无法正常读取，见详细信息").arg(summary.problems.size());
    return text;
}

QString ListDrop::listFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0 || suffix.compare(u"txt", Qt::CaseInsensitive) == 0
        || isWorkbookName(path))
        return path;
    return QString();
}

bool ListDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return handleDrag(static_cast<QDropEvent *>(event));
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool ListDrop::handleDrag(QDropEvent *event)
{
    const QString file = listFile(event->mimeData());
    if (file.isEmpty())
        return false; // not a list: the window takes no other drops
    if (isRunning() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return true;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop)
        start(file);
    return true;
}

void ListDrop::start(const QString &input)
{
    auto run = std::make_shared<Run>();
    run->input = input;
    if (!run->temp.isValid()) {
        finish(checkFailedText(input, {QString(), 0, run->temp.errorString()}));
        return;
    }
    // A workbook's result is a workbook (the check writes one for an .xlsx name).
    run->checked =
        run->temp.filePath(isWorkbookName(input) ? QStringLiteral("result.xlsx") : QStringLiteral("result.csv"));
    run->clock.start();
    run_ = run;
    openProgress(QStringLiteral("正在核验 %1").arg(fileName(input)));

    listcheck::RunOptions options;
    options.dbFile = dbFile_;
    options.today = QDate::currentDate();
    runOnWorker(
        [run, check = check_, options] {
            const auto report = [&run](const listcheck::Progress &p) {
                run->bytesDone.store(p.bytesDone, std::memory_order_relaxed);
                run->bytesTotal.store(p.bytesTotal, std::memory_order_relaxed);
                run->rows.store(p.rows, std::memory_order_relaxed);
            };
            try {
                run->checkedOk = check(run->input, run->checked, options, &run->summary, report, &run->cancel, nullptr);
            } catch (const std::exception &e) {
                run->checkedOk = false;
                run->summary.failure = {QString(), 0, QString::fromLocal8Bit(e.what())};
            }
        },
        &ListDrop::checkEnded);
}

void ListDrop::openProgress(const QString &label)
{
    const std::shared_ptr<Run> run = run_;
    run->task = label;
    progress_ = new QProgressDialog(label, QStringLiteral("取消"), 0, 0, window_);
    progress_->setObjectName(QStringLiteral("listProgress"));
    progress_->setWindowTitle(QStringLiteral("核验名单"));
    progress_->setWindowModality(Qt::NonModal); // the card stays usable
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(0);
    progress_->setAttribute(Qt::WA_ShowWithoutActivating); // typing in the card goes on
    connect(progress_, &QProgressDialog::canceled, this, [run] { run->cancel = true; });
    showProgress();
    progress_->show();
    progressTimer_.start();
}

void ListDrop::showProgress()
{
    if (!progress_ || !run_)
        return;
    const qint64 total = run_->bytesTotal.load(std::memory_order_relaxed);
    const qint64 done = run_->bytesDone.load(std::memory_order_relaxed);
    const qint64 rows = run_->rows.load(std::memory_order_relaxed);
    if (total > 0) {
        progress_->setMaximum(1000);
        progress_->setValue(static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    }
    // The check reports its figures as it finishes pieces of the list, the
    // first after it has read the region table; the running time shows
    // between them that the check goes on.
    const QString seconds = QString::number(double(run_->clock.elapsed()) / 1000, 'f', 1);
    progress_->setLabelText(QStringLiteral("%1\n已读 %2 行，用时 %3 秒").arg(run_->task).arg(rows).arg(seconds));
}

void ListDrop::runOnWorker(std::function<void()> work, void (ListDrop::*ended)())
{
    worker_.reset(QThread::create(std::move(work)));
    worker_->setObjectName(QStringLiteral("listcheck"));
    connect(worker_.get(), &QThread::finished, this, ended, Qt::QueuedConnection);
    worker_->start();
}

void ListDrop::checkEnded()
{
    worker_->wait();
    worker_.reset();
    progressTimer_.stop();
    delete progress_;

    const std::shared_ptr<Run> run = run_;
    if (run->cancel) {
        finish(kCancelledText); // even when the check had just completed
        return;
    }
    if (!run->checkedOk) {
        finish(checkFailedText(run->input, run->summary.failure));
        return;
    }

    const QPointer<ListDrop> alive(this);
    const SaveAnswer answer = saveQuestion_(proposedOutput(run->input));
    if (!alive)
        return;
    const QString &target = answer.path;
    if (target.isEmpty()) {
        discard(checkedText(run->summary.rows, false));
        return;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(run->input).canonicalFilePath()) {
        discard(sameAsInputText(run->input));
        return;
    }
    run->target = target;
    if (!answer.onlyProblems) {
        runOnWorker([run] { run->saved = moveFile(run->checked, run->target, &run->error); }, &ListDrop::saveEnded);
        return;
    }

    // Only the rows needing attention: the list checked again, writing those
    // alone, with the progress shown as before.
    run->onlyProblems = true;
    run->clock.start();
    run->bytesDone = 0;
    run->rows = 0;
    openProgress(QStringLiteral("正在写出 %1 中需要注意的行").arg(fileName(run->input)));
    listcheck::RunOptions options;
    options.dbFile = dbFile_;
    options.today = QDate::currentDate();
    options.onlyProblems = true;
    runOnWorker(
        [run, check = check_, options] {
            QFile::remove(run->checked);
            const QString problems = run->temp.filePath(QStringLiteral("problems.") + QFileInfo(run->checked).suffix());
            const auto report = [&run](const listcheck::Progress &p) {
                run->bytesDone.store(p.bytesDone, std::memory_order_relaxed);
                run->bytesTotal.store(p.bytesTotal, std::memory_order_relaxed);
                run->rows.store(p.rows, std::memory_order_relaxed);
            };
            try {
                listcheck::Summary summary;
                if (check(run->input, problems, options, &summary, report, &run->cancel, nullptr)) {
                    run->summary = summary;
                    run->saved = moveFile(problems, run->target, &run->error);
                } else {
                    run->error = listcheck::problemText(summary.failure);
                }
            } catch (const std::exception &e) {
                run->error = QString::fromLocal8Bit(e.what());
            }
        },
        &ListDrop::saveEnded);
}

void ListDrop::saveEnded()
{
    worker_->wait();
    worker_.reset();
    if (progress_) {
        progressTimer_.stop();
        delete progress_;
    }

    const std::shared_ptr<Run> run = run_;
    if (run->cancel) {
        finish(kCancelledText);
        return;
    }
    if (!run->saved) {
        finish(saveFailedText(run->target, run->error));
        return;
    }
    const QPointer<ListDrop> alive(this);
    summary_(run->summary, run->target);
    if (!alive)
        return;
    finish(checkedText(run->summary.rows, true));
}

// A result of millions of rows takes a while to delete; the worker does it.
void ListDrop::discard(const QString &status)
{
    const std::shared_ptr<Run> run = run_;
    run->outcome = status;
    runOnWorker([run] { QFile::remove(run->checked); }, &ListDrop::discardEnded);
}

void ListDrop::discardEnded()
{
    worker_->wait();
    worker_.reset();
    finish(run_->outcome);
}

void ListDrop::finish(QString status)
{
    run_.reset(); // removes the temporary directory and what is left in it
    if (status_)
        status_->setText(status);
    emit runEnded();
}

} // namespace window
