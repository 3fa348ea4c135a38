#pragma once
// The workbook stream of an .xls ("Workbook", or BIFF5's "Book"), read
// through libgsf's compound-file reader (olestream_gsf.cpp), or Windows'
// own structured storage (olestream_ole32.cpp), for the records freexl
// leaves out (biffrecords.h). In quvexa-xls-rows only, beside freexl.

#include "workbook/biffrecords.h"

#include <memory>
#include <string>

namespace workbook {

class OleWorkbookStream final : public biff::Stream {
public:
    OleWorkbookStream();
    ~OleWorkbookStream() override;
    OleWorkbookStream(const OleWorkbookStream &) = delete;
    OleWorkbookStream &operator=(const OleWorkbookStream &) = delete;

    // path as a native string (platform/files.h). False with *why when the file is
    // no compound file or holds no workbook stream.
    bool open(const char *path, std::string *why);

    std::uint64_t size() const override;
    bool read(std::uint64_t offset, std::size_t size, unsigned char *out) override;

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace workbook
