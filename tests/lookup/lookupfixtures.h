#pragma once
// Shared by the lookup tests: the three lookups of a number, console
// capture, open-descriptor count. The city table itself is
// tests/support/cityfixture.h.

#include "region/lookup/regionlookup.h"
#include "region/writer/mdbwriter.h"
#include "tests/support/cityfixture.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fixtures {

#ifdef _WIN32
inline int dupFd(int fd) { return ::_dup(fd); }
inline int dupFdTo(int fd, int to) { return ::_dup2(fd, to); }
inline int closeFd(int fd) { return ::_close(fd); }
inline int fdOf(FILE *f) { return ::_fileno(f); }
#else
inline int dupFd(int fd) { return ::dup(fd); }
inline int dupFdTo(int fd, int to) { return ::dup2(fd, to); }
inline int closeFd(int fd) { return ::close(fd); }
inline int fdOf(FILE *f) { return ::fileno(f); }
#endif

inline jet::Cell t(const char *utf8) { return QString::fromUtf8(utf8); }

struct Names {
    QString province, city, county;
    region::LookupStatus countyStatus;
};

// The three lookups the window makes for one number.
inline Names query(const QString &db, const QString &number)
{
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    Names n;
    n.province = region::lookupName(cn, rs, db, region::provinceKey(number)).name;
    n.city = region::lookupName(cn, rs, db, region::cityKey(number)).name;
    const region::LookupResult county = region::lookupName(cn, rs, db, region::countyKey(number));
    n.county = county.name;
    n.countyStatus = county.status;
    return n;
}

// Runs fn with stdout and stderr sent to a temporary file and returns what
// was written there.
inline QByteArray captureConsole(const std::function<void()> &fn)
{
    std::fflush(stdout);
    std::fflush(stderr);
    FILE *sink = std::tmpfile();
    const int savedOut = dupFd(1);
    const int savedErr = dupFd(2);
    dupFdTo(fdOf(sink), 1);
    dupFdTo(fdOf(sink), 2);
    fn();
    std::fflush(stdout);
    std::fflush(stderr);
    dupFdTo(savedOut, 1);
    dupFdTo(savedErr, 2);
    closeFd(savedOut);
    closeFd(savedErr);
    QByteArray out;
    std::rewind(sink);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, sink)) > 0)
        out.append(buf, qsizetype(n));
    std::fclose(sink);
    return out;
}

// Open descriptors of this process, from /proc (Linux); -1 without it. A
// Windows program under Wine would see Wine's own /proc through drive Z:.
inline int openDescriptorCount()
{
#ifdef Q_OS_WIN
    return -1;
#else
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        return -1;
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
#endif
}

} // namespace fixtures
