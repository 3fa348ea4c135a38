// Repeats the window's query (three lookups) on a database and reports the
// open descriptors and resident memory before and after, for runs under
// valgrind --leak-check=full or a sanitizer build:
//   soak_region_lookup [QUERIES] [FILE.mdb]
// Without a file, the national table is written from data/regions.csv.

#include "region/lookup/libmdbenvironment.h"
#include "bench/nationaldb.h"
#include "region/lookup/regionlookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).size());
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}


} // namespace

int main(int argc, char **argv)
{
    region::clearLibmdbEnvironment();
    const int queries = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString db = argc > 2 ? QString::fromLocal8Bit(argv[2]) : writeNationalDatabase(dir);
    const QString numbers[] = {QStringLiteral("110105199001011234"), QStringLiteral("820000200001010000"),
                               QStringLiteral("990101200001010000")};
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    auto query = [&](const QString &number) {
        region::lookupName(cn, rs, db, region::provinceKey(number));
        region::lookupName(cn, rs, db, region::cityKey(number));
        region::lookupName(cn, rs, db, region::countyKey(number));
    };
    for (const QString &n : numbers)  // first-use set-up (iconv modules, options) out of the count
        query(n);
    const int fdBefore = openDescriptors();
    const long rssBefore = residentKiB();
    long rssAtTenth = rssBefore;
    for (int i = 0; i < queries; ++i) {
        query(numbers[i % 3]);
        if (i == queries / 10)
            rssAtTenth = residentKiB();
    }
    std::printf("queries %d, open descriptors %d -> %d, VmRSS KiB %ld -> %ld (after a tenth) -> %ld\n", queries,
                fdBefore, openDescriptors(), rssBefore, rssAtTenth, residentKiB());
    return openDescriptors() == fdBefore ? 0 : 1;
}
