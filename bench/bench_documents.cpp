// What finding the document costs. On the common case, 18 plain digits of a
// citizen number, the list engine pays only needsDocumentCheck on deepCheck's
// result: deepCheck alone and deepCheck with that test should not differ.
// The other cases (permits, the 2023 card, look-alikes, masked numbers) show
// the classifier's own cost, paid only on such rows. Rows per second are the
// items_per_second.

#include "identity/documents.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kToday = 20250601;
constexpr std::size_t kRows = 4096; // cycled; fits the caches, as a chunk of a list does

// Region table stand-in: a hash set would cost the same in every case.
class AllCounties : public identity::CountyCodes {
public:
    bool hasCounty(std::uint32_t code) const override { return code < 900000; }
};

// 17 digits and the check character the deep check asks for.
std::string withCheck(std::string body)
{
    body += '0';
    const identity::DeepResult r = identity::deepCheck(body, 0, nullptr);
    if (r.verdict == identity::Verdict::BadCheck)
        body.back() = r.expectedCheck;
    return body;
}

std::vector<std::string> citizenNumbers()
{
    static const char *const kRegions[] = {"110105", "320102", "440304", "510107", "650102", "230103"};
    std::mt19937 random(17);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < kRows; ++i) {
        char body[18];
        std::snprintf(body, sizeof body, "%s%04u%02u%02u%03u", kRegions[random() % 6],
                      1940 + static_cast<unsigned>(random() % 80), 1 + static_cast<unsigned>(random() % 12),
                      1 + static_cast<unsigned>(random() % 28), static_cast<unsigned>(random() % 1000));
        rows.push_back(withCheck(body));
    }
    return rows;
}

std::vector<std::string> otherDocuments()
{
    std::vector<std::string> rows;
    const std::vector<std::string> kinds = {
        withCheck("83000019760815004"), withCheck("93239819850101001"), "A123456(3)",      "91350100M000100Y43",
        "110105********002X",           "11O10519491231002X",           "USA310068052712", "H12345678"};
    for (std::size_t i = 0; i < kRows; ++i)
        rows.push_back(kinds[i % kinds.size()]);
    return rows;
}

const std::vector<std::string> &citizens()
{
    static const std::vector<std::string> rows = citizenNumbers();
    return rows;
}

void BM_DeepCheckAlone(benchmark::State &state)
{
    const AllCounties counties;
    const auto &rows = citizens();
    std::size_t i = 0;
    for (auto _ : state) {
        const identity::DeepResult r = identity::deepCheck(rows[i++ % kRows], kToday, &counties);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeepCheckAlone);

// What the list engine adds per row: the test and the type of a plain row.
void BM_DeepCheckAndPreTest(benchmark::State &state)
{
    const AllCounties counties;
    const auto &rows = citizens();
    std::size_t i = 0;
    std::size_t classified = 0;
    for (auto _ : state) {
        const std::string &text = rows[i++ % kRows];
        const identity::DeepResult r = identity::deepCheck(text, kToday, &counties);
        if (identity::needsDocumentCheck(r)) {
            const identity::DocumentResult d = identity::classifyDocument(text, kToday, &counties, r);
            benchmark::DoNotOptimize(d);
            ++classified;
        } else {
            const identity::DocType type = identity::plainDocType(r);
            benchmark::DoNotOptimize(type);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["classified"] = static_cast<double>(classified);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeepCheckAndPreTest);

// The convenience call, which copies the whole result.
void BM_CheckDocumentPlain(benchmark::State &state)
{
    const AllCounties counties;
    const auto &rows = citizens();
    std::size_t i = 0;
    for (auto _ : state) {
        const identity::DocumentResult d = identity::checkDocument(rows[i++ % kRows], kToday, &counties);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckDocumentPlain);

void BM_CheckDocumentOther(benchmark::State &state)
{
    const AllCounties counties;
    static const std::vector<std::string> rows = otherDocuments();
    std::size_t i = 0;
    for (auto _ : state) {
        const identity::DocumentResult d = identity::checkDocument(rows[i++ % kRows], kToday, &counties);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckDocumentOther);

} // namespace

BENCHMARK_MAIN();
