#pragma once
// The zip container of an .xlsx (libzip), and the reading of one part of it
// under the limits against zip bombs: bytes unpacked in all, and the ratio of
// unpacked to packed bytes. The limits count the bytes really unpacked, not
// what the archive's headers claim.

#include "workbook/bytesource.h"
#include "workbook/readlimits.h"

#include <cstdint>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace workbook {

// Bytes unpacked so far over every part of one archive.
struct UnpackBudget {
    ReadLimits limits;
    std::uint64_t used = 0;
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // path in the file system's encoding. False with *error ("a damaged or
    // truncated zip archive (...)") when libzip cannot read its directory.
    bool open(const std::string &path, std::string *error);
    bool isOpen() const { return m_zip != nullptr; }
    zip *handle() const { return m_zip; }
    // Whether the archive holds a part of that name; part names are compared
    // without regard to case, as the package format wants.
    bool contains(std::string_view name) const;
    bool locate(std::string_view name, std::uint64_t *index) const;

private:
    zip *m_zip = nullptr;
};

class ZipPartReader final : public ByteSource {
public:
    // partLimit: bytes this part may unpack (besides the budget's total).
    ZipPartReader(const ZipArchive &archive, UnpackBudget &budget, std::uint64_t partLimit);
    ~ZipPartReader() override;
    ZipPartReader(const ZipPartReader &) = delete;
    ZipPartReader &operator=(const ZipPartReader &) = delete;

    // False with *error when the part is missing or cannot be read.
    bool open(std::string_view name, std::string *error);
    // Up to size bytes into buffer: the count, 0 at the end, -1 with *error
    // on damage or a crossed limit.
    std::int64_t read(char *buffer, std::size_t size, std::string *error) override;
    std::uint64_t unpacked() const { return m_unpacked; }
    // Reads the rest of the part and lets it go, so that its checksum is
    // held against its bytes (libzip checks it at the end of a part read
    // whole): false with *error when it does not match or a limit is
    // crossed. For a reader that has what it needs before the part ends.
    bool drain(std::string *error);
    // The size the archive declares for the part (for progress only).
    std::uint64_t declaredSize() const { return m_declaredSize; }

private:
    const ZipArchive &m_archive;
    UnpackBudget &m_budget;
    std::uint64_t m_partLimit;
    zip_file *m_file = nullptr;
    std::string m_name;
    std::uint64_t m_packedSize = 0;
    std::uint64_t m_declaredSize = 0;
    std::uint64_t m_unpacked = 0;
};

// "1 GiB", "64 MiB", for messages about limits.
std::string byteCountText(std::uint64_t bytes);

} // namespace workbook
