#pragma once
// Bytes read a piece at a time, for the streamed parsers: a part of a zip
// package, or a file read as it is (a web page or an XML workbook).

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace workbook {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer: the count, 0 at the end, -1 with *error.
    virtual std::int64_t read(char *buffer, std::size_t size, std::string *error) = 0;
};

// A file from its start, closed with the object.
class FileSource final : public ByteSource {
public:
    // path as platform::nativePath() gives it. False with *error.
    bool open(const std::string &path, std::string *error) { return m_file.open(path, error); }
    std::int64_t read(char *buffer, std::size_t size, std::string *error) override;
    std::uint64_t done() const { return m_done; }
    std::uint64_t size() const { return m_file.size(); }

private:
    platform::ReadFile m_file;
    std::uint64_t m_done = 0;
};

} // namespace workbook
