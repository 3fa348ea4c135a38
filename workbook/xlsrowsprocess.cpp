/*
 * Finds and starts the quvexa-xls-rows helper and wraps the child process as a RowsChannel. The
 * wrapper adds an idle timeout to reads and a grace period on exit. identifyOleFile runs the
 * helper in --identify mode and reads its single 6-byte Identity frame. On any failure it answers
 * Workbook, so the later full read reports the problem.
 */
#include "workbook/xlsrowsprocess.h"

#include "workbook/xlsframes.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>

namespace workbook {

namespace {

// A helper that sends nothing for this long is stuck outside freexl's CPU
// use (which its CPU limit ends); loading the largest .xls takes seconds.
constexpr int kIdleMilliseconds = 120000;
// How long a helper that closed its output may take to exit.
constexpr int kExitGraceMilliseconds = 2000;

// Uses Qt's application directory when a QCoreApplication exists, else the platform's own lookup.
std::string programDirectory()
{
    if (QCoreApplication::instance())
        return platform::nativePath(QCoreApplication::applicationDirPath());
    return platform::programDirectory();
}

} // namespace

std::string xlsRowsProgram()
{
    // A non-empty environment value wins over both directory lookups.
    const char *override = std::getenv("QUVEXA_XLS_ROWS");
    if (override && *override)
        return override;
    const std::string name = platform::executableName("quvexa-xls-rows");
    std::string beside = programDirectory() + "/" + name;
#ifdef QUVEXA_INSTALLED_PROGRAM_DIR
    // A program of somebody else's (Python, a C program) using the library:
    // the helper where the package installs it.
    if (!QFileInfo::exists(QString::fromStdString(beside)))
        return std::string(QUVEXA_INSTALLED_PROGRAM_DIR) + "/" + name;
#endif
    return beside;
}

char identifyOleFile(const std::string &path)
{
    XlsRowsProcess helper;
    std::string error;
    const char workbookVerdict = static_cast<char>(xlsframes::OleVerdict::Workbook);
    if (!helper.start(xlsRowsProgram(), {"--identify", path}, &error))
        return workbookVerdict;
    // Exactly one frame header plus its one payload byte.
    char reply[xlsframes::kHeaderBytes + 1];
    std::size_t have = 0;
    // Reads may return fewer bytes than asked, hence the loop. End (0) or a timeout (-1) gives up.
    while (have < sizeof reply) {
        const std::ptrdiff_t n = helper.read(reply + have, sizeof reply - have, &error);
        if (n <= 0)
            return workbookVerdict;
        have += static_cast<std::size_t>(n);
    }
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    xlsframes::decodeHeader(reply, &type, &length);
    const char verdict = reply[xlsframes::kHeaderBytes];
    // The helper must also have exited with status 0; a correct frame followed by a crash or an
    // error status is not used.
    if (type != static_cast<std::uint8_t>(xlsframes::FrameType::Identity) || length != 1
        || !helper.finish(false).empty())
        return workbookVerdict;
    // Only the three known non-Workbook verdicts pass. Any other byte, Workbook included, becomes
    // Workbook.
    if (verdict != static_cast<char>(xlsframes::OleVerdict::NoWorkbook)
        && verdict != static_cast<char>(xlsframes::OleVerdict::Damaged)
        && verdict != static_cast<char>(xlsframes::OleVerdict::Encrypted))
        return workbookVerdict;
    return verdict;
}

bool XlsRowsProcess::start(const std::string &program, const std::vector<std::string> &arguments, std::string *error)
{
    // The same limits the helper sets on itself on Linux.
    const platform::HelperLimits limits{xlsframes::kHelperCpuSeconds, xlsframes::kHelperMemoryBytes};
    std::string why;
    if (m_child.start(program, arguments, limits, &why))
        return true;
    *error = "the .xls reader cannot be started (" + why + ")";
    return false;
}

std::ptrdiff_t XlsRowsProcess::read(char *data, std::size_t size, std::string *why)
{
    // Only a timeout (-1) gets a message; 0, the end of the replies, is passed on as it is.
    const std::ptrdiff_t n = m_child.read(data, size, kIdleMilliseconds);
    if (n < 0)
        *why = "the reader gave no answer for " + std::to_string(kIdleMilliseconds / 1000) + " s";
    return n;
}

bool XlsRowsProcess::write(const char *data, std::size_t size) { return m_child.write(data, size); }

std::string XlsRowsProcess::finish(bool kill)
{
    const std::string end = m_child.finish(kill, kExitGraceMilliseconds);
    // Empty means a clean exit and is passed on as it is; otherwise the platform's description
    // gets "the reader " in front.
    return end.empty() ? end : "the reader " + end;
}

} // namespace workbook
