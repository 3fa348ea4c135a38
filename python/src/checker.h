// The region table a check reads, held open for the Python objects that
// use it.
#pragma once

#include <quvexa/quvexa.h>

#include <memory>
#include <optional>
#include <string>

namespace quvexa_py {

class Checker {
public:
    // The database at path, or the table built into the library.
    explicit Checker(const std::optional<std::string> &path);

    const quvexa_checker *get() const { return m_checker.get(); }
    const std::string &path() const { return m_path; }

private:
    struct Close {
        void operator()(quvexa_checker *checker) const { quvexa_close(checker); }
    };
    std::unique_ptr<quvexa_checker, Close> m_checker;
    std::string m_path;
};

} // namespace quvexa_py
