#pragma once
// ListDrop: a list of numbers dropped on the window is checked as a whole.
//
//   drop of one .csv or .txt file -> the list check runs on a worker thread,
//   (or .xlsx, .xlsm, .xls)          a progress dialog shows how far it is
//                                    (Cancel stops it; nothing is written)
//   check done                    -> the save question, proposing
//                                    "<input name>-核验结果.csv" beside the input
//                                    (.xlsx for a workbook, which gives a workbook)
//   path chosen                   -> the result is moved there (worker thread)
//                                    and the summary shows the counts per verdict,
//                                    of repeated persons and of rows whose own sex
//                                    or birth date disagrees with the number
//   "only the rows needing        -> the list is checked again with only those
//    attention" ticked               rows written (progress shown), then moved
//   end of every run              -> the status line State tells the outcome
//
// The progress dialog is not modal: number entry and the query go on as
// usual while a list runs. The result is checked into a temporary directory
// first, so a cancelled run or a declined save leaves nothing behind. One
// list runs at a time; a drop while one runs is refused.

#include "listcheck/listcheck.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

class QDropEvent;
class QLabel;
class QMimeData;
class QProgressDialog;
class QThread;
class QWidget;

namespace window {

class ListDrop : public QObject {
    Q_OBJECT

public:
    // The save question's answer: the chosen path (empty: declined) and
    // whether only the rows needing attention are to be saved (invalid,
    // repeating a person, or disagreeing with their own sex or birth date).
    struct SaveAnswer {
        SaveAnswer(QString chosen = QString(), bool onlyProblemRows = false) // NOLINT: a path alone answers
            : path(std::move(chosen)), onlyProblems(onlyProblemRows)
        {}
        QString path;
        bool onlyProblems;
    };
    // Asks where to save the result, proposing a path.
    using SaveQuestionFn = std::function<SaveAnswer(const QString &proposedPath)>;
    // Shows the counts of a saved result; returns once the user has closed it.
    using SummaryFn = std::function<void(const listcheck::Summary &summary, const QString &savedFile)>;
    // The list check, with the arguments of listcheck::checkList; it runs on
    // the worker thread. Why a check failed is read from summary->failure;
    // the window asks for no error text (error is null).
    using CheckFn = std::function<bool(const QString &input, const QString &output,
                                       const listcheck::RunOptions &options, listcheck::Summary *summary,
                                       const std::function<void(const listcheck::Progress &)> &progress,
                                       const std::atomic_bool *cancel, QString *error)>;

    // window: takes the drops and is the parent of the dialogs; status: the status line; dbFile: the region
    // database the check reads.
    ListDrop(QWidget *window, QLabel *status, QString dbFile);
    ~ListDrop() override;

    // The seams through which the dialogs are shown; the program keeps the
    // real dialogs, tests answer them without a person.
    void setSaveQuestion(SaveQuestionFn fn);
    void setSummary(SummaryFn fn);
    void setCheck(CheckFn fn);

    // True from an accepted drop until the status line tells the outcome.
    bool isRunning() const;

    // "<dir>/<name>-核验结果.csv" for "<dir>/<name>.<suffix>"; .xlsx for a workbook.
    static QString proposedOutput(const QString &input);
    // The save question the program asks: the platform-independent file
    // dialog with the checkbox "onlyProblems" below its fields.
    static SaveAnswer askWhereToSave(QWidget *parent, const QString &proposedPath);
    // The summary box's text: the counts per verdict, the repeated persons,
    // the rows whose own columns disagree, the rows not read as they should.
    static QString summaryText(const listcheck::Summary &summary, const QString &savedFile);
    // The one local .csv, .txt or workbook file a drag carries, or the empty text.
    static QString listFile(const QMimeData *mime);

    // How often the progress dialog shows the worker's latest figures: a
    // little more often than the check reports them (every 50 ms), so that
    // every report is shown.
    static constexpr int kProgressIntervalMs = 40;

signals:
    // The run has ended and the status line tells its outcome.
    void runEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run;

    bool handleDrag(QDropEvent *event);
    void start(const QString &input);
    void openProgress(const QString &label);
    void showProgress();
    void checkEnded();
    void saveEnded();
    void discard(const QString &status);
    void discardEnded();
    void runOnWorker(std::function<void()> work, void (ListDrop::*ended)());
    void finish(QString status); // by value: it ends the run that may hold the text

    QPointer<QWidget> window_;
    QPointer<QLabel> status_;
    QString dbFile_;
    SaveQuestionFn saveQuestion_;
    SummaryFn summary_;
    CheckFn check_;

    std::shared_ptr<Run> run_;
    std::unique_ptr<QThread> worker_;
    QPointer<QProgressDialog> progress_;
    QTimer progressTimer_;
};

} // namespace window
