/*
 * Opens an .xlsx archive with libzip, refusing one that holds two entries whose names differ only
 * in case, and finds parts by name. ZipPartReader opens one part after checking its declared size
 * against the part limit and what is left of the budget. It then counts every byte actually
 * unpacked against the part limit, the budget total and the ratio to the packed size, and fails
 * the read that crosses one. Every reader of one archive shares the budget by reference, so parts
 * read one after another draw on the same total.
 */
#include "workbook/ziparchive.h"

#include <zip.h>

#include <limits>
#include <string>
#include <unordered_set>

namespace workbook {

namespace {

// Turns a code from zip_open into libzip's text, through a temporary zip_error_t that must be
// finalized.
std::string libzipMessage(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

} // namespace

// Picks the largest unit that divides exactly, so nothing is rounded: 67108864 gives "64 MiB", but
// 1536 gives "1536 bytes".
std::string byteCountText(std::uint64_t bytes)
{
    if (bytes >= (std::uint64_t(1) << 30) && bytes % (std::uint64_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t(1) << 20) && bytes % (std::uint64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::open(const std::string &path, std::string *error)
{
    int code = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!m_zip) {
        // A file that cannot be opened, read or found is reported as unreadable; any other code is
        // reported as damage.
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT)
            *error = "cannot be read (" + libzipMessage(code) + ")";
        else
            *error = "a damaged or truncated zip archive (" + libzipMessage(code) + ")";
        return false;
    }
    // libzip lets the first of two entries of one name win; which copy a
    // reader takes is then its own choice, so a package holding one part
    // twice (names compared without case, as the package format does) is
    // refused.
    const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
    std::unordered_set<std::string> names;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // An entry libzip cannot name is left out of the check.
        if (!name)
            continue;
        std::string folded(name);
        // Only ASCII letters are folded; every other byte is compared as it is.
        for (char &c : folded)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (!names.insert(std::move(folded)).second) {
            *error = std::string("a damaged zip archive (the part ") + name + " is stored twice)";
            // Closing here and clearing m_zip leaves isOpen() false after a refusal.
            zip_discard(m_zip);
            m_zip = nullptr;
            return false;
        }
    }
    return true;
}

bool ZipArchive::locate(std::string_view name, std::uint64_t *index) const
{
    const std::string n(name);
    // An exact match comes first; the no-case lookup cannot be ambiguous, because open() admits
    // one entry per folded name.
    zip_int64_t i = zip_name_locate(m_zip, n.c_str(), 0);
    if (i < 0)
        i = zip_name_locate(m_zip, n.c_str(), ZIP_FL_NOCASE);
    if (i < 0)
        return false;
    *index = static_cast<std::uint64_t>(i);
    return true;
}

bool ZipArchive::contains(std::string_view name) const
{
    std::uint64_t index = 0;
    return locate(name, &index);
}

ZipPartReader::ZipPartReader(const ZipArchive &archive, UnpackBudget &budget, std::uint64_t partLimit)
    : m_archive(archive), m_budget(budget), m_partLimit(partLimit)
{}

ZipPartReader::~ZipPartReader()
{
    if (m_file)
        zip_fclose(m_file);
}

bool ZipPartReader::open(std::string_view name, std::string *error)
{
    // Stored first, so that even the message for a missing part names it.
    m_name = std::string(name);
    std::uint64_t index = 0;
    if (!m_archive.locate(name, &index)) {
        *error = "the part " + m_name + " is missing";
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive.handle(), index, 0, &st) != 0) {
        *error = m_name + ": " + zip_strerror(m_archive.handle());
        return false;
    }
    // A size libzip does not report counts as 0: a declared size of 0 passes the check below, and
    // a packed size of 0 counts as 1 in the ratio.
    m_packedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    m_declaredSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // A part that says it is larger than the limits is refused before any
    // byte is unpacked; one that lies is caught while it is read.
    const std::uint64_t remaining =
        m_budget.used >= m_budget.limits.maxUnpackedBytes ? 0 : m_budget.limits.maxUnpackedBytes - m_budget.used;
    if (m_declaredSize > m_partLimit || m_declaredSize > remaining) {
        *error = m_name + ": unpacks to " + std::to_string(m_declaredSize) + " bytes, more than the "
            + byteCountText(std::min(m_partLimit, m_budget.limits.maxUnpackedBytes))
            + " allowed (refused as a zip bomb)";
        return false;
    }
    m_file = zip_fopen_index(m_archive.handle(), index, 0);
    if (!m_file) {
        *error = m_name + ": " + zip_strerror(m_archive.handle());
        return false;
    }
    return true;
}

std::int64_t ZipPartReader::read(char *buffer, std::size_t size, std::string *error)
{
    const zip_int64_t n = zip_fread(m_file, buffer, size);
    if (n < 0) {
        zip_error_t *why = zip_file_get_error(m_file);
        *error = zip_error_code_zip(why) == ZIP_ER_CRC ? "the workbook is damaged (checksum of " + m_name + ")"
                                                       : m_name + ": damaged (" + zip_file_strerror(m_file) + ")";
        return -1;
    }
    const auto got = static_cast<std::uint64_t>(n);
    // Counted before the checks, so the budget includes the bytes of the read that fails.
    m_unpacked += got;
    m_budget.used += got;
    const ReadLimits &limits = m_budget.limits;
    if (m_unpacked > m_partLimit) {
        *error = m_name + ": unpacks to more than " + byteCountText(m_partLimit) + " (refused as a zip bomb)";
        return -1;
    }
    if (m_budget.used > limits.maxUnpackedBytes) {
        *error = m_name + ": the workbook unpacks to more than " + byteCountText(limits.maxUnpackedBytes)
            + " (refused as a zip bomb)";
        return -1;
    }
    // The ratio applies only past ratioFloorBytes, so small parts that compress well pass, and the
    // division is integral. For example, 200000 bytes unpacked from 1000 packed gives 200, which
    // is refused when maxRatio is 100.
    if (m_unpacked > limits.ratioFloorBytes
        && m_unpacked / std::max<std::uint64_t>(m_packedSize, 1) > limits.maxRatio) {
        *error = m_name + ": unpacks to more than " + std::to_string(limits.maxRatio)
            + " times its packed size (refused as a zip bomb)";
        return -1;
    }
    return n;
}

bool ZipPartReader::drain(std::string *error)
{
    // Each read passes through read(), so draining is held to the same limits.
    char buffer[64 * 1024];
    for (;;) {
        const std::int64_t n = read(buffer, sizeof buffer, error);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
    }
}

} // namespace workbook
