#include "filter.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

namespace halvane::logging {
namespace {

struct FilterCase {
    std::string text;
    Level level;
    std::string target;
    std::string message;
    bool admitted;
};

class FilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCases, DecidesByLongestMatchingName)
{
    const auto& c = GetParam();
    const auto parsed = parse_filter(c.text);
    EXPECT_EQ(parsed.filter.admits(c.level, c.target) && parsed.filter.admits_message(c.message), c.admitted)
        << "filter '" << c.text << "' target " << c.target;
}

INSTANTIATE_TEST_SUITE_P(Table, FilterCases, ::testing::Values(
    FilterCase{"info", Level::Info, "tandrel", "Starting", true},
    FilterCase{"info", Level::Debug, "tandrel", "x", false},
    FilterCase{"warn", Level::Info, "tandrel", "Starting", false},
    FilterCase{"WARN", Level::Warn, "tandrel", "x", true},
    // Set but empty, or nothing valid: errors only.
    FilterCase{"", Level::Error, "tandrel", "x", true},
    FilterCase{"", Level::Warn, "tandrel", "x", false},
    FilterCase{"tandrel=verbose", Level::Warn, "tandrel", "x", false},
    FilterCase{"tandrel=verbose", Level::Error, "tandrel", "x", true},
    // A name is a prefix of the target; the longest one decides.
    FilterCase{"tandrel=debug", Level::Debug, "tandrel", "x", true},
    FilterCase{"tandrel=debug", Level::Info, "nuv_core_engine::engine", "x", false},
    FilterCase{"warn,nuv_core=trace", Level::Trace, "nuv_core_engine::engine", "x", true},
    FilterCase{"nuv_core=trace,nuv_core_engine::engine=error", Level::Warn, "nuv_core_engine::engine", "x", false},
    FilterCase{"trace,tandrel=off", Level::Error, "tandrel", "x", false},
    // A name alone, or with an empty level, admits every level.
    FilterCase{"tandrel", Level::Trace, "tandrel", "x", true},
    FilterCase{"tandrel=", Level::Trace, "tandrel", "x", true},
    // The later of two directives with one name counts.
    FilterCase{"tandrel=error,tandrel=debug", Level::Debug, "tandrel", "x", true},
    FilterCase{" tandrel = ", Level::Trace, "tandrel", "x", false},
    // The message pattern.
    FilterCase{"info/Starting", Level::Info, "tandrel", "Starting tandrel", true},
    FilterCase{"info/Starting", Level::Info, "tandrel", "Connect request", false},
    FilterCase{"info/Starting", Level::Debug, "tandrel", "Starting", false},
    FilterCase{"info/[", Level::Info, "tandrel", "anything", true},
    // Too many slashes: nothing but errors.
    FilterCase{"a/b/c", Level::Error, "a", "b", true},
    FilterCase{"a/b/c", Level::Warn, "a", "b", false}));

TEST(Filter, WarningsNameWhatWasIgnored)
{
    EXPECT_EQ(parse_filter("a/b/c").warnings,
              std::vector<std::string>{"warning: invalid logging spec 'a/b/c', ignoring it (too many '/'s)"});
    EXPECT_EQ(parse_filter("tandrel=loud,info").warnings,
              std::vector<std::string>{"warning: invalid logging spec 'loud', ignoring it"});
    EXPECT_EQ(parse_filter("a=b=c").warnings,
              std::vector<std::string>{"warning: invalid logging spec 'a=b=c', ignoring it"});
    const auto bad_regex = parse_filter("info/[");
    ASSERT_EQ(bad_regex.warnings.size(), 1u);
    EXPECT_TRUE(bad_regex.warnings[0].starts_with("warning: invalid regex filter - "));
    EXPECT_TRUE(parse_filter("info, tandrel=debug ,").warnings.empty());
}

// Runs `work` on a thread with a stack of `size` bytes, the size of the engine thread's stack.
void run_on_stack(std::size_t size, std::function<void()> work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Messages carry text that local clients and gateways chose, so neither a long message nor a
// pattern that backtracks may cost a worker its stack or its time.
TEST(Filter, LongMessagesAndBacktrackingPatternsMatchOnASmallStack)
{
    const std::string long_run(1 << 20, 'x');
    const struct {
        std::string pattern;
        std::string message;
        bool admitted;
    } cases[] = {
        {"request.*user", "request " + long_run + " user", true},
        {"request.*user", "request " + long_run, false},
        {"(a|aa)*c", std::string(200, 'a'), false},
        {"(x+x+)+y", long_run, false},
        {"(x+x+)+y", long_run + "y", true},
        // Gateways send text in other encodings or cut off mid-character; such a record must
        // not vanish from a filtered log. A broken-off sequence counts as one character, and the
        // characters around it stay characters.
        {"request.*user", "request \xff user", true},
        {"gateway said: ..$", "gateway said: \xc3\xa9\xe6\x97", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto parsed = parse_filter("info/" + c.pattern);
        ASSERT_TRUE(parsed.warnings.empty());
        bool admitted = !c.admitted;
        run_on_stack(2 << 20, [&] { admitted = parsed.filter.admits_message(c.message); });
        EXPECT_EQ(admitted, c.admitted);
    }
}

TEST(Filter, UpperLevelIsTheMostDetailedDirective)
{
    EXPECT_EQ(parse_filter("info").filter.max_level(), Level::Info);
    EXPECT_EQ(parse_filter("warn,tandrel=trace").filter.max_level(), Level::Trace);
    EXPECT_EQ(parse_filter("").filter.max_level(), Level::Error);
    EXPECT_EQ(parse_filter("off").filter.max_level(), Level::Off);
}

}  // namespace
}  // namespace halvane::logging
