/*
 * Moves the timer list to and from .tpt files and picks the files through the dialog port. An
 * import reads the whole file and checks its header. It may keep the IR/Messaging timer, then
 * clears the list and parses every later line against a single current minute. Each record is
 * checked with DescribeTimerRecord before putTimer appends it, and RefreshTimers re-sorts the list
 * at the end. An export writes the header and TimerFileLines as UTF-16LE. The chosen folder is
 * kept in timers.folder for the next requester. While a timer is being performed, a quiet import
 * is parked in deferredImport.
 */
#include "timers/timer_files.h"

#include "app/application.h"
#include "base/text_file.h"
#include "timers/timer_file_format.h"
#include "timers/timer_scheduler.h"
#include "ui_model/quick_files.h"
#include "ui_model/save_target.h"

#include <QDir>
#include <QFileInfo>

namespace tarnel {

namespace {

constexpr int kLoadTitle = 1600;
constexpr int kSaveTitle = 1601;
constexpr int kFilterText = 1605;

std::vector<FileFilter> TimerFilters(const Application& app) {
    return {FileFilter{app.str(kFilterText), {QStringLiteral("*.tpt")}}};
}

bool IsTimerFile(const QString& path) {
    const QFileInfo info(path);
    // The suffix test ignores case, and a directory named "x.tpt" is still refused.
    return !info.isDir() && info.suffix().toLower() == QLatin1String("tpt");
}

bool Ask(Application& app, int caption, int text) {
    return app.ports.dialogs.messageBox(app.str(caption), app.str(text), MessageIcon::Information,
                                        MessageButtons::YesNo) == kAnswerYes;
}

} // namespace

void ImportTimerFile(Application& app, const QString& path, bool quiet) {
    Timers& t = app.timers;
    if (!IsTimerFile(path))
        return;
    // While a timer runs, only the latest quiet request is remembered: a second one overwrites the
    // first. A non-quiet import is simply dropped.
    if (t.busy) {
        if (quiet)
            t.deferredImport = path;
        return;
    }
    const TextFileContent content = ReadTextFile(path);
    if (!content.ok || content.lines.empty())
        return;
    // The open timer dialog is closed as soon as the file has any lines, before the header check.
    if (t.dialogOpen && t.screen != nullptr)
        t.screen->closeTimerDialog();
    if (content.lines.front() != kTimerFileHeader)
        return;
    TimerList& list = t.list;
    // Short-circuiting means the question is asked only when an IR/Messaging timer exists and the
    // import is not quiet.
    const bool keepIr = list.hasIrTimer() && (quiet || Ask(app, kLoadTitle, 1610));
    list.clearTimers(keepIr);
    // Read once, so every relative line of the file counts from the same minute.
    const int now = MinuteOfDay(app);
    for (std::size_t i = 1; i < content.lines.size(); ++i) {
        const std::optional<TimerLine> line = ParseTimerLine(content.lines[i], now);
        if (!line)
            continue;
        app.log(QLatin1String("Importing timer: ") + line->record);
        // validate = true checks the events even when the record has a description.
        if (!DescribeTimerRecord(app.strings, line->record, true).valid) {
            app.log(QStringLiteral("  failed"));
            continue;
        }
        list.putTimer(-1, line->time, line->record, false);
        app.log(QStringLiteral("  ok"));
        // full() counts the kept IR/Messaging timer: with it the limit is 257 entries, so at most
        // 256 imported timers in either case.
        if (list.full()) {
            app.log(QStringLiteral("  (maximum reached)"));
            break;
        }
    }
    // putTimer only moved each entry forward by raw minute, so the list is re-ordered by remaining
    // time here.
    RefreshTimers(app);
}

void ExportTimerFile(Application& app, const QString& path, bool quiet) {
    Timers& t = app.timers;
    const TimerList& list = t.list;
    if (list.empty())
        return;
    bool withIr = false;
    // When the only timer is the IR/Messaging one, a quiet export writes nothing. Otherwise the
    // user decides, and the answer is final, so the later question is skipped.
    if (list.count() == 1 && list.hasIrTimer()) {
        if (quiet || !Ask(app, kSaveTitle, 1612))
            return;
        withIr = true;
    }
    QString target = path;
    if (target.isEmpty()) {
        SaveFileRequest request;
        request.title = app.str(kSaveTitle);
        request.folder = t.folder;
        request.filters = TimerFilters(app);
        // The accept callback keeps a reference to this local copy, which lives until saveFile
        // returns.
        const std::vector<FileFilter> filters = request.filters;
        request.accept = [&app, &filters](QString& chosen, int filter) {
            return AcceptSaveTarget(app, chosen, filters, filter);
        };
        target = app.ports.dialogs.saveFile(request);
        if (target.isEmpty())
            return;
        t.folder = QFileInfo(target).absolutePath();
    }
    // With other timers present, a quiet export always leaves the IR/Messaging timer out.
    if (list.hasIrTimer() && !withIr && !quiet)
        withIr = Ask(app, kSaveTitle, 1611);
    TextFileWriter writer(target, TextEncoding::Utf16Le, true);
    writer.writeLine(QString(kTimerFileHeader));
    for (const QString& line : TimerFileLines(list, withIr))
        writer.writeLine(line);
    writer.commit();
}

void ChooseAndImportTimerFile(Application& app) {
    const QString chosen =
        app.ports.dialogs.openFile(app.str(kLoadTitle), app.timers.folder, TimerFilters(app));
    if (chosen.isEmpty())
        return;
    // The folder is remembered even when the import that follows is refused.
    app.timers.folder = QFileInfo(chosen).absolutePath();
    ImportTimerFile(app, chosen, false);
}

void ImportListedTimerFile(Application& app, int position) {
    if (app.shell.switches.noTimer)
        return;
    const QString path = ListedQuickFile(app, QuickFileKind::Timers, position);
    if (!path.isEmpty())
        ImportTimerFile(app, path, false);
}

void LoadTimerAtStartup(Application& app) {
    const LaunchSwitches& sw = app.shell.switches;
    if (!sw.loadTimer || sw.noTimer)
        return;
    // "--loadtimer" stands alone or is followed by ":" or "=" and the path; "--loadtimerx" does nothing.
    const QString& line = app.shell.commandLine.switchLine();
    const qsizetype at = line.indexOf(QLatin1String("--LOADTIMER"));
    // 11 is the length of "--LOADTIMER". At least one character after it must be a blank, ":" or
    // "=", or the line must end there. The at < 0 test comes first, so a missing switch never
    // indexes the line.
    const qsizetype after = at + 11;
    if (at < 0 || (after < line.size() && line[after] != u' ' && line[after] != u':' && line[after] != u'='))
        return;
    ImportTimerFile(app, sw.loadTimerPath.isEmpty() ? app.locations.defaultTimerFile() : sw.loadTimerPath,
                    false);
}

} // namespace tarnel
