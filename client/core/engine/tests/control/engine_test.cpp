/*
 * Tests the engine's public calls (engine_new, engine_connect, engine_status, engine_disconnect)
 * against fake connection runs picked by the gateway text. A fake run works on the same shared
 * record, counters and cancellation token that the engine hands it, and normally ends by calling
 * end_of_run_clearing. The test thread polls that record with eventually. Gate blocks an engine
 * thread the way a login under way would, so tests can see the stopping phase of a disconnect. The
 * last tests cover the JSON texts directly, and a child process checks what happens when the run's
 * runtime cannot be built.
 */
#include "control/api_texts.hpp"
#include "control/engine.hpp"
#include "recording_sink.hpp"

#include <eventually.hpp>

#include <boost/asio/detail/throw_error.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace halvane::engine {
namespace {

using namespace std::chrono_literals;
using halvane::testing::eventually;

// Status of an engine with nothing running, before any run or after a run that ended in
// NotRunning.
constexpr const char* kFresh =
    R"({"ok":true,"state":"disconnected","engine_state":"NotRunning","uptime_secs":null,"bytes_in":0,"bytes_out":0})";

// A door that test runs wait at, blocking their engine thread like an attempt under way.
class Gate {
public:
    // Once open, the gate stays open, so every later wait returns at once.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Blocks the calling thread itself rather than suspending a coroutine, so a run stuck here
    // cannot notice its token. The predicate guards against spurious wakeups.
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Writes the state only when lock() yields a guard; otherwise nothing changes.
void set_state(EngineRecord& record, EngineState state)
{
    if (auto inner = record.lock()) {
        (*inner)->state = state;
    }
}

// Test runs, chosen by the gateway text so that one engine can start different runs.
struct Runs {
    Gate gate;
    std::atomic<int> started{0};
    std::shared_ptr<test::RecordingSink> sink = std::make_shared<test::RecordingSink>();

    // Every branch that does not throw ends with end_of_run_clearing. An unknown gateway text just
    // clears, and the two throwing branches leave clearing to the engine.
    ConnectionRun run()
    {
        return [this](EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in, ByteCounter bytes_out,
                      SharedCancellationToken token) -> asio::awaitable<void> {
            // Counts each run actually begun, so tests can show that a refused connect starts
            // nothing.
            ++started;
            if (config.gateway == "pump") {
                // Like a tunnel that is up: ends with "shutdown" once cancelled.
                set_state(*record, EngineState::Running);
                co_await token->wait();
                set_state(*record, EngineState::NotRunning);
            } else if (config.gateway == "attempt") {
                // Like a login under way: blind to the token until the gate opens.
                set_state(*record, EngineState::Auth);
                gate.wait();
                set_state(*record, EngineState::AuthFailed);
            } else if (config.gateway == "auth-failed") {
                set_state(*record, EngineState::Auth);
                set_state(*record, EngineState::AuthFailed);
            } else if (config.gateway == "late-start") {
                gate.wait();
                set_state(*record, EngineState::ConnectingTLS);
                co_await token->wait();
            } else if (config.gateway == "traffic") {
                // These counters belong to the record and are not reset between runs; two runs
                // give 2000 in and 14 out.
                bytes_in->fetch_add(1000);
                bytes_out->fetch_add(7);
            } else if (config.gateway == "throw-under-lock") {
                // The guard is still alive when the exception leaves, which is the case where the
                // record is expected to become poisoned.
                auto inner = record->lock();
                throw std::runtime_error("failed while holding the record");
            } else if (config.gateway == "throw") {
                set_state(*record, EngineState::Auth);
                throw std::runtime_error("failed before its end");
            }
            end_of_run_clearing(*record);
        };
    }
};

// Records a failure for an error answer and returns an empty string, so the comparison after it
// fails as well.
std::string ok(const EngineAnswer& answer)
{
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or("");
}

// True once the record is neither running nor stopping; false when lock() yields nothing.
bool idle(const Engine& engine)
{
    auto inner = engine.record->lock();
    return inner && !(*inner)->running && !(*inner)->stopping;
}

TEST(EngineRecord, FreshRecordAnswersDisconnectedWithNullUptime)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    EXPECT_EQ(ok(engine_status(engine)), kFresh);
}

TEST(EngineRecord, SecondConnectWhileActiveIsRefusedAndDisconnectStopsTheRun)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // The second connect is refused while the first run is active, and started stays at 1.
    EXPECT_EQ(ok(engine_connect(engine, {"pump", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    EXPECT_EQ(ok(engine_connect(engine, {"pump", "u", "p"})), R"({"ok":false,"status":"already_connected"})");
    // Uptime reads 0 because whole seconds are rounded down just after the start.
    ASSERT_TRUE(eventually([&] { return ok(engine_status(engine)).find("\"Running\"") != std::string::npos; }));
    EXPECT_EQ(ok(engine_status(engine)),
              R"({"ok":true,"state":"connected","engine_state":"Running","uptime_secs":0,"bytes_in":0,"bytes_out":0})");

    // Disconnect cancels the token; pump writes NotRunning and clears, so status is fresh again.
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":true,"status":"disconnected"})");
    EXPECT_EQ(ok(engine_status(engine)), kFresh);
    EXPECT_EQ(runs.started, 1);
}

TEST(EngineRecord, DisconnectWithoutRunChangesNothing)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":false,"status":"already_disconnected"})");
    EXPECT_EQ(ok(engine_status(engine)), kFresh);
}

TEST(EngineRecord, ConnectWhileADisconnectWaitsIsRefusedUntilTheThreadHasEnded)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // The attempt sets Auth, then blocks at the gate and does not answer the token.
    ASSERT_EQ(ok(engine_connect(engine, {"attempt", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    ASSERT_TRUE(eventually([&] { return ok(engine_status(engine)).find("\"Auth\"") != std::string::npos; }));

    // Disconnect blocks until the run thread ends, so it runs on its own thread while this one
    // checks the stopping phase.
    auto disconnect = std::async(std::launch::async, [&] { return engine_disconnect(engine); });
    // Waits until disconnect has marked the record as stopping.
    ASSERT_TRUE(eventually([&] {
        auto inner = engine.record->lock();
        return inner && (*inner)->stopping;
    }));
    // While stopping, connect is refused and status already reads as fresh, even though the run
    // thread is still alive.
    EXPECT_EQ(ok(engine_connect(engine, {"pump", "u", "p"})), R"({"ok":false,"status":"already_connected"})");
    EXPECT_EQ(ok(engine_status(engine)), kFresh);
    // After 50 ms, disconnect is still waiting on the blocked thread.
    EXPECT_EQ(disconnect.wait_for(50ms), std::future_status::timeout) << "disconnect must wait for the thread";

    // Opening the gate lets the attempt write AuthFailed and end, which releases the disconnect.
    runs.gate.open();
    EXPECT_EQ(ok(disconnect.get()), R"({"ok":true,"status":"disconnected"})");
    // The attempt wrote its failure after the disconnect; the run is gone all the same.
    EXPECT_EQ(ok(engine_status(engine)),
              R"({"ok":true,"state":"disconnected","engine_state":"AuthFailed","uptime_secs":null,"bytes_in":0,"bytes_out":0})");
    // With the thread gone, a new connect starts again.
    EXPECT_EQ(ok(engine_connect(engine, {"pump", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":true,"status":"disconnected"})");
}

TEST(EngineRecord, RunEndingByItselfKeepsItsStateAndANewConnectShowsItUntilTheFirstWrite)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // This run ends by itself, so the record becomes idle and keeps AuthFailed as its state.
    ASSERT_EQ(ok(engine_connect(engine, {"auth-failed", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    ASSERT_TRUE(eventually([&] { return idle(engine); }));
    EXPECT_EQ(ok(engine_status(engine)),
              R"({"ok":true,"state":"disconnected","engine_state":"AuthFailed","uptime_secs":null,"bytes_in":0,"bytes_out":0})");

    // late-start blocks before its first write, so status shows connected with AuthFailed from the
    // earlier run and uptime 0.
    ASSERT_EQ(ok(engine_connect(engine, {"late-start", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    EXPECT_EQ(ok(engine_status(engine)),
              R"({"ok":true,"state":"connected","engine_state":"AuthFailed","uptime_secs":0,"bytes_in":0,"bytes_out":0})");
    // Once the gate opens, the run writes ConnectingTLS and then waits on its token until the
    // disconnect.
    runs.gate.open();
    EXPECT_TRUE(eventually([&] { return ok(engine_status(engine)).find("\"ConnectingTLS\"") != std::string::npos; }));
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":true,"status":"disconnected"})");
}

TEST(EngineRecord, CountersCarryOverBetweenRuns)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // Two traffic runs in a row: 2 × 1000 bytes in and 2 × 7 bytes out.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(ok(engine_connect(engine, {"traffic", "u", "p"})), R"({"ok":true,"status":"connecting"})");
        ASSERT_TRUE(eventually([&] { return idle(engine); }));
    }
    EXPECT_EQ(ok(engine_status(engine)),
              R"({"ok":true,"state":"disconnected","engine_state":"NotRunning","uptime_secs":null,"bytes_in":2000,"bytes_out":14})");
}

TEST(EngineRecord, TheRunGetsItsArgumentsOnAThreadWithA2MiBStack)
{
    std::promise<void> checked;
    // A run of its own that checks its thread's stack and its arguments before clearing the
    // record.
    const auto engine = engine_new([&](EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in,
                                       ByteCounter bytes_out, SharedCancellationToken token) -> asio::awaitable<void> {
        pthread_attr_t attributes;
        ::pthread_getattr_np(::pthread_self(), &attributes);
        std::size_t stack_size = 0;
        ::pthread_attr_getstacksize(&attributes, &stack_size);
        ::pthread_attr_destroy(&attributes);
        // glibc may hand a thread a cached stack of up to four times the size asked for.
        EXPECT_GE(stack_size, 2u * 1024 * 1024);
        // The upper bound allows the fourfold cached stack: 4 × 2 MiB = 8 MiB.
        EXPECT_LE(stack_size, 8u * 1024 * 1024);
        EXPECT_EQ(config.gateway, "gw:443");
        EXPECT_EQ(config.username, "u");
        EXPECT_EQ(config.password, "p");
        {
            // The counters and token passed in must be the very objects the record holds, and
            // engine_thread must already be set when the run starts.
            auto inner = record->lock();
            EXPECT_EQ((*inner)->bytes_in, bytes_in);
            EXPECT_EQ((*inner)->bytes_out, bytes_out);
            EXPECT_EQ((*inner)->cancel_token, token);
            EXPECT_TRUE((*inner)->engine_thread.has_value());
        }
        // This run clears the record itself, as the fake runs do, so idle becomes true.
        end_of_run_clearing(*record);
        checked.set_value();
        co_return;
    }, std::make_shared<test::RecordingSink>());
    ASSERT_TRUE(engine_connect(engine, {"gw:443", "u", "p"}).has_value());
    // The 5-second bound turns a run that never starts into a failure instead of a hang.
    ASSERT_EQ(checked.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(eventually([&] { return idle(engine); }));
}

TEST(EngineRecord, ExceptionWhileHoldingTheLockPoisonsTheRecord)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    ASSERT_TRUE(engine_connect(engine, {"throw-under-lock", "u", "p"}).has_value());
    ASSERT_TRUE(eventually([&] { return engine.record->is_poisoned(); }));

    // Once poisoned, status and connect give the poisoned-lock error, while disconnect still
    // answers disconnected and starts no second run.
    EXPECT_EQ(engine_status(engine), std::unexpected(std::string(kPoisonedLock)));
    EXPECT_EQ(engine_connect(engine, {"pump", "u", "p"}), std::unexpected(std::string(kPoisonedLock)));
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":true,"status":"disconnected"})");
    EXPECT_EQ(runs.started, 1);
    EXPECT_TRUE(eventually([&] {
        return runs.sink->count("connection run ended abnormally: failed while holding the record") == 1;
    }));
}

TEST(EngineRecord, RunThatThrowsIsStillClearedAndTheNextConnectStarts)
{
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // The run threw before end_of_run_clearing, yet the record goes idle and keeps the Auth state
    // it wrote.
    ASSERT_TRUE(engine_connect(engine, {"throw", "u", "p"}).has_value());
    ASSERT_TRUE(eventually([&] { return idle(engine); }));

    EXPECT_NE(ok(engine_status(engine)).find(R"("state":"disconnected","engine_state":"Auth")"),
              std::string::npos);
    EXPECT_EQ(ok(engine_connect(engine, {"pump", "u", "p"})), R"({"ok":true,"status":"connecting"})");
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":true,"status":"disconnected"})");
    EXPECT_EQ(runs.started, 2);
}

TEST(EngineRecord, ThreadThatCannotStartLeavesTheRecordUnchanged)
{
    Runs runs;
    // No machine maps a 64 TiB stack.
    const auto engine = engine_new(runs.run(), runs.sink, std::size_t{1} << 46);
    // 1 << 46 bytes of stack is 64 TiB; the spawn error carries the OS error text, and the record,
    // the answers and the run count stay as before.
    const auto answer = engine_connect(engine, {"pump", "u", "p"});
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with("failed to spawn thread: ")) << answer.error();
    EXPECT_NE(answer.error().find("(os error "), std::string::npos) << answer.error();
    EXPECT_EQ(ok(engine_status(engine)), kFresh);
    EXPECT_EQ(ok(engine_disconnect(engine)), R"({"ok":false,"status":"already_disconnected"})");
    EXPECT_EQ(runs.started, 0);
}

// Runs in a child process: exhausts the descriptors, connects, and exits 0 when the run was cleared
// with the engine state kept and the failure reported as an error record; the records go to
// standard error for the parent to see.
[[noreturn]] void connect_without_descriptors()
{
    // The earlier runs' state carries over, so started is 1 before the failing connect.
    Runs runs;
    const auto engine = engine_new(runs.run(), runs.sink);
    // One full run first: the sanitizer's type checks need descriptors of their own the first time
    // they meet a type, and must find every type of the failure path already known.
    engine_connect(engine, {"pump", "u", "p"});
    engine_disconnect(engine);
    engine_status(engine);
    try {
        // Throws and catches the same EMFILE system_error type and formats an error record once,
        // for the same warm-up reason as the run above.
        boost::asio::detail::throw_error(boost::system::error_code(EMFILE, boost::system::system_category()),
                                         "epoll");
    } catch (const boost::system::system_error& error) {
        runs.sink->error("warm-up {}", error.code().message());
    }
    // AuthFailed is set before the failing connect so the test can check that the state is kept.
    set_state(*engine.record, EngineState::AuthFailed);
    // With the limit lowered to 64, opening /dev/null until it fails leaves no descriptor free.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    // Connect must still be accepted; exit code 2 marks a refusal.
    if (!engine_connect(engine, {"pump", "u", "p"})) {
        std::_Exit(2);
    }
    // started == 1 means only the warm-up run began: the failing one never reached its
    // ConnectionRun.
    const bool cleared = eventually([&] { return idle(engine); });
    const bool state_kept = ok(engine_status(engine)).find("\"AuthFailed\"") != std::string::npos;
    const auto records = runs.sink->records();
    const bool reported = std::ranges::any_of(records, [](const test::RecordingSink::Record& record) {
        return record.level == logging::Level::Error &&
               record.message.starts_with("failed to build the engine thread's runtime: ");
    });
    // The records go to standard error so EXPECT_EXIT can match the message; _Exit skips
    // destructors and atexit handlers.
    std::fputs(runs.sink->messages().c_str(), stderr);
    // Exit code 3 means one of the four checks failed.
    std::_Exit(cleared && state_kept && reported && runs.started == 1 ? 0 : 3);
}

TEST(EngineRecordDeathTest, RuntimeThatCannotBeBuiltLogsAndClearsTheRun)
{
    // The "threadsafe" style re-runs the test binary for the child instead of only forking, as a
    // process with threads needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits 0 and its standard error contains the runtime-build message.
    EXPECT_EXIT(connect_without_descriptors(), ::testing::ExitedWithCode(0),
                "failed to build the engine thread's runtime: ");
}

TEST(EngineTexts, ApiResultEscapesItsStatus)
{
    EXPECT_EQ(write_api_result({true, "connecting"}), R"({"ok":true,"status":"connecting"})");
    EXPECT_EQ(write_api_result({false, "a\"b\\c\n\x01/\xc3\xa9"}),
              "{\"ok\":false,\"status\":\"a\\\"b\\\\c\\n\\u0001/\xc3\xa9\"}");
}

TEST(EngineTexts, UptimeIsWholeSecondsRoundedDown)
{
    const auto start = std::chrono::steady_clock::now();
    // No start gives null; 59.9 s gives 59; exactly 60 s gives 60; a start in the future gives 0.
    EXPECT_EQ(uptime_seconds(std::nullopt, start), std::nullopt);
    EXPECT_EQ(uptime_seconds(start, start + 59900ms), 59u);
    EXPECT_EQ(uptime_seconds(start, start + 60s), 60u);
    EXPECT_EQ(uptime_seconds(start, start - 1s), 0u);
    // Fields in order: bytes in, bytes out, connected, engine state, uptime.
    EXPECT_EQ(write_status_report({1200, 98000, true, EngineState::Running, 42}),
              R"({"ok":true,"state":"connected","engine_state":"Running","uptime_secs":42,"bytes_in":1200,"bytes_out":98000})");
    // UINT64_MAX is printed as its full integer value.
    EXPECT_EQ(write_status_report({UINT64_MAX, 0, false, EngineState::CreateTunFailed, std::nullopt}),
              R"({"ok":true,"state":"disconnected","engine_state":"CreateTunFailed","uptime_secs":null,"bytes_in":18446744073709551615,"bytes_out":0})");
}

}  // namespace
}  // namespace halvane::engine
