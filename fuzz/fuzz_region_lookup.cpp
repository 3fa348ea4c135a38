// libFuzzer target: any bytes as the region database file, through the whole
// lookup the window runs (open, catalog, table city, three keys, close).
//
// Besides crashes, leaks, hangs and runaway memory, which the sanitizers and
// libFuzzer catch, a lookup that writes anything to stdout or stderr is a
// failure too: libmdb prints on several bad-input paths and the guards are
// meant to keep it from ever reaching them.

#include "fuzz/fuzzinput.h"
#include "region/lookup/libmdbenvironment.h"
#include "region/lookup/regionlookup.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_dbPath;
std::string g_capturePath;
int g_savedOut = -1;
int g_savedErr = -1;
int g_capture = -1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    region::clearLibmdbEnvironment();
    const std::string stem = fuzzinput::temporaryStem("lookup");
    g_dbPath = stem + ".mdb";
    g_capturePath = stem + ".out";
    g_capture = ::open(g_capturePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    g_savedOut = ::dup(1);
    g_savedErr = ::dup(2);
    if (g_capture < 0 || g_savedOut < 0 || g_savedErr < 0)
        std::abort();
    // Sanitizer reports keep going to the real stderr while fd 2 is captured.
    __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(g_savedErr)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::writeFile(g_dbPath, data, size);
    const QString db = QString::fromStdString(g_dbPath);

    std::fflush(stdout);
    std::fflush(stderr);
    if (::ftruncate(g_capture, 0) != 0 || ::lseek(g_capture, 0, SEEK_SET) != 0)
        std::abort();
    ::dup2(g_capture, 1);
    ::dup2(g_capture, 2);

    bool consistent = true;
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    for (const char *number : {"110105199001011234", "123456", "1"}) {
        const QString text = QString::fromLatin1(number);
        for (const QString &key : {region::provinceKey(text), region::cityKey(text), region::countyKey(text)}) {
            const region::LookupResult r = region::lookupName(cn, rs, db, key);
            // Handles closed on every path; a name only with a match.
            consistent = consistent && !cn && !rs && (r.status == region::LookupStatus::Found || r.name.isEmpty());
        }
    }

    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(g_savedOut, 1);
    ::dup2(g_savedErr, 2);
    struct stat st {};
    if (::fstat(g_capture, &st) != 0)
        std::abort();
    if (st.st_size > 0) {
        char buf[512];
        const ssize_t n = ::pread(g_capture, buf, sizeof buf - 1, 0);
        buf[n > 0 ? n : 0] = '\0';
        std::fprintf(stderr, "lookup wrote to the console:\n%s\n", buf);
        std::abort();
    }
    if (!consistent) {
        std::fprintf(stderr, "lookup left a handle open or a name without a match\n");
        std::abort();
    }
    return 0;
}
