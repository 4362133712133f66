/*
 * Checks the transaction rules of the storage: parameter binding, rollback, grouped and
 * called-back writes, and migrations, running the same tests against both engines. The fixture
 * opens a storage and creates the `items` table before each test; a test then writes through one
 * or more transactions and reads the table back to see what was really kept. Failures are provoked
 * in two ways, by throwing from the work and by inserting a duplicate key. A last test, for SQLite
 * alone, bounds the size of its write-ahead log.
 */
#include "server/common/Database.h"
#include "server/common/Migrations.h"
#include "server/common/TestStorage.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace dc::server;

class DatabaseTest : public testing::TestWithParam<std::string> {
protected:
    // The skip returns from here at once, leaving `database` null; the test body is then not run,
    // so the tests may use the pointer unchecked.
    void SetUp() override {
        if (!storage.available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL not set";
        database = OpenDatabase(storage.url, storage.dir.path());
        ApplyMigrations(*database, "test",
                        {"CREATE TABLE items (name TEXT PRIMARY KEY, amount BIGINT, note TEXT)",
                         "CREATE INDEX items_amount ON items (amount)"});
    }

    // Must stay above `database`: members are destroyed in reverse order, so the connection closes
    // before the storage under it goes.
    TestStorage storage{GetParam()};
    std::unique_ptr<Database> database;
};

TEST_P(DatabaseTest, BindsTextIntegersAndNullsInAnyOrder) {
    database->Write([](SqlSession& sql) {
        // The placeholders run against the column order: `note` takes the third parameter (NULL)
        // and `name` the first. Binding by position of appearance instead of by number would swap
        // them. The quote in the name shows that text is stored as data and not parsed as SQL.
        sql.Query("INSERT INTO items (note, amount, name) VALUES ($3, $2, $1)",
                  {"a'; DROP TABLE items; --", 42, std::nullopt});
    });
    SqlRows rows;
    database->Read([&](SqlSession& sql) {
        rows = sql.Query("SELECT name, amount, note FROM items WHERE amount > $1", {41});
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0), "a'; DROP TABLE items; --");
    EXPECT_EQ(rows[0].Int(1), 42);
    EXPECT_TRUE(rows[0].IsNull(2));
}

TEST_P(DatabaseTest, AFailedWriteLeavesNothingBehind) {
    EXPECT_THROW(database->Write([](SqlSession& sql) {
        sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {"x", 1});
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // The second insert repeats the primary key "y", so the engine's own error must arrive as
    // DatabaseError, and the first "y" must vanish with it although its statement succeeded.
    EXPECT_THROW(database->Write([](SqlSession& sql) {
        sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {"y", 1});
        sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {"y", 2});
    }),
                 DatabaseError);
    SqlRows rows;
    database->Read([&](SqlSession& sql) { rows = sql.Query("SELECT name FROM items"); });
    EXPECT_TRUE(rows.empty());
    // The storage is still usable after both failures.
    database->Write([](SqlSession& sql) {
        sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {"z", 1});
    });
}

// Writes at once may share one transaction: each still succeeds or fails on its own, whether it
// waits for its commit (Write) or is called back (WriteThen, whose work may run again).
TEST_P(DatabaseTest, ConcurrentWritesSucceedOrFailEachOnItsOwn) {
    constexpr int threads = 8, writesPerThread = 40;
    std::atomic<int> refused = 0;
    // Gives both kinds of write one shape: return on commit, throw on failure. The callback holds
    // a reference to the local promise, so this must block in `get()` before returning; `get()`
    // also rethrows the stored exception.
    auto writeWaiting = [&](bool calledBack, const std::function<void(SqlSession&)>& work) {
        if (!calledBack) return database->Write(work);
        std::promise<void> committed;
        database->WriteThen(work, [&](std::exception_ptr failure) {
            if (failure)
                committed.set_exception(failure);
            else
                committed.set_value();
        });
        committed.get_future().get();
    };
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < writesPerThread; ++i) {
                std::string name = std::to_string(t) + "-" + std::to_string(i);
                try {
                    // Odd threads use WriteThen and even ones Write, so both kinds compete for the
                    // same transactions.
                    writeWaiting(t % 2 == 1, [&](SqlSession& sql) {
                        sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {name, i});
                        // Thrown after the insert succeeded, so the row has to be undone, not
                        // merely left unwritten.
                        if (i % 3 == 0) throw std::runtime_error("refused");
                        // A broken constraint fails the statement, not the writes grouped with it.
                        if (i % 3 == 1) sql.Query("INSERT INTO items (name, amount) VALUES ($1, 0)", {name});
                    });
                } catch (const std::exception&) {
                    ++refused;
                }
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    SqlRows rows;
    database->Read([&](SqlSession& sql) { rows = sql.Query("SELECT name, amount FROM items"); });
    // Of i = 0..39, 14 values have remainder 0 and 13 have remainder 1; these 27 fail. The 13 with
    // remainder 2 are kept, so 8 threads give 216 refusals and 104 rows.
    EXPECT_EQ(refused, threads * 27);
    ASSERT_EQ(rows.size(), size_t(threads * 13));
    for (const SqlRow& row : rows)
        EXPECT_EQ(row.Int(1) % 3, 2) << row.Text(0);
}

// Called-back writes queued at once are committed together; the one that fails takes nothing of
// the others with it, before or after it in the queue.
TEST_P(DatabaseTest, AFailedWriteOfAGroupLeavesTheOthers) {
    constexpr int writes = 200, failing = 120;
    // Sized before the first write, since the callbacks keep references to its elements and a
    // later growth would move them.
    std::vector<std::promise<bool>> results(writes);
    for (int i = 0; i < writes; ++i)
        database->WriteThen(
            [i](SqlSession& sql) {
                sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {std::to_string(i), i});
                // Name "0" was taken by the first write, so this breaks the primary key. It relies
                // on the writes being applied in the order they were queued.
                if (i == failing) sql.Query("INSERT INTO items (name, amount) VALUES ($1, 0)", {"0"});
            },
            [&results, i](std::exception_ptr failure) { results[size_t(i)].set_value(failure == nullptr); });
    for (int i = 0; i < writes; ++i)
        EXPECT_EQ(results[size_t(i)].get_future().get(), i != failing) << i;
    SqlRows rows;
    database->Read([&](SqlSession& sql) { rows = sql.Query("SELECT COUNT(*), SUM(amount) FROM items"); });
    EXPECT_EQ(rows.at(0).Int(0), writes - 1);
    // The sum of 0..199 is 19900; without the failed write's 120 it is 19780. The count alone
    // would not show which write was lost.
    EXPECT_EQ(rows.at(0).Int(1), writes * (writes - 1) / 2 - failing);
}

namespace {

// The queue whose jobs are running on this thread (none: -1).
thread_local int runningQueue = -1;

// A queue whose jobs the test runs when it likes.
struct CollectedJobs : JobQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> jobs;

    void Post(std::function<void()> job) override {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    void RunPosted(int number) {
        // Jobs are taken out under the lock but run without it, so a job may post again, and other
        // threads can post meanwhile, without a deadlock.
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(mutex);
            posted.swap(jobs);
        }
        runningQueue = number;
        for (auto& job : posted)
            job();
        runningQueue = -1;
    }
};

} // namespace

// A called-back write ends on the queue it names, in the order of the writes, with its own
// failure; one that names none ends on its own.
TEST_P(DatabaseTest, CalledBackWritesEndOnTheQueueTheyName) {
    constexpr int writes = 150, failing = 70;
    CollectedJobs queues[2];
    struct End {
        int write;
        bool failed;
        int queue;
    };
    std::mutex mutex;
    std::vector<End> ends[3]; // by the queue named, the last for none
    for (int i = 0; i < writes; ++i) {
        // Writes go round queue 0, queue 1 and none, 50 each. The failing write 70 has remainder
        // 1, so its failure must show up on queue 1.
        int queue = i % 3;
        database->WriteThen(
            [i](SqlSession& sql) {
                sql.Query("INSERT INTO items (name, amount) VALUES ($1, $2)", {std::to_string(i), i});
                if (i == failing) throw std::runtime_error("refused");
            },
            [&, i, queue](std::exception_ptr failure) {
                // Callbacks that name no queue may run on another thread while this one runs
                // posted jobs, so `ends` needs the lock.
                std::lock_guard lock(mutex);
                ends[queue].push_back({i, failure != nullptr, runningQueue});
            },
            queue < 2 ? &queues[queue] : nullptr);
    }
    auto endCount = [&] {
        std::lock_guard lock(mutex);
        return ends[0].size() + ends[1].size() + ends[2].size();
    };
    // Posted callbacks run only when this loop runs them, so it keeps draining both queues. The
    // deadline turns a lost callback into a failed count below rather than a hang.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         endCount() < size_t(writes) && std::chrono::steady_clock::now() < deadline;) {
        queues[0].RunPosted(0);
        queues[1].RunPosted(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(endCount(), size_t(writes));
    for (int queue = 0; queue < 3; ++queue) {
        int last = -1;
        for (const End& end : ends[queue]) {
            EXPECT_EQ(end.queue, queue < 2 ? queue : -1) << end.write;
            EXPECT_EQ(end.failed, end.write == failing) << end.write;
            // Strictly increasing numbers prove both the order and that no write ended twice;
            // starting at -1 lets write 0 pass.
            EXPECT_GT(end.write, last);
            last = end.write;
        }
        EXPECT_EQ(ends[queue].size(), size_t(writes / 3));
    }
    SqlRows rows;
    database->Read([&](SqlSession& sql) { rows = sql.Query("SELECT COUNT(*) FROM items"); });
    EXPECT_EQ(rows.at(0).Int(0), writes - 1);
}

TEST_P(DatabaseTest, MigrationsRunOnce) {
    // SetUp already applied the first two steps under "test". Running either again would fail
    // because the table and index exist, so only the third may run, leaving versions 1 to 3.
    ApplyMigrations(*database, "test",
                    {"CREATE TABLE items (name TEXT PRIMARY KEY, amount BIGINT, note TEXT)",
                     "CREATE INDEX items_amount ON items (amount)",
                     "ALTER TABLE items ADD COLUMN extra TEXT"});
    SqlRows rows;
    database->Read([&](SqlSession& sql) {
        rows =
            sql.Query("SELECT version FROM schema_migrations WHERE service = $1 ORDER BY version", {"test"});
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].Int(0), 3);
}

INSTANTIATE_TEST_SUITE_P(Storage, DatabaseTest, testing::Values("sqlite", "postgresql"));

// The write-ahead log is started over once copied back, also while reads never stop beside the
// writes; else it grows by every page ever written.
TEST(SqliteLog, StaysBoundedWhileReadsGoOnBeside) {
    TempDir dir;
    std::unique_ptr<Database> database = OpenDatabase("", dir.path());
    ApplyMigrations(*database, "test",
                    {"CREATE TABLE items (name TEXT PRIMARY KEY, amount BIGINT, note TEXT)"});
    std::atomic<bool> writing = true;
    std::thread reader([&] {
        while (writing)
            database->Read([](SqlSession& sql) { sql.Query("SELECT COUNT(*) FROM items"); });
    });
    constexpr int threads = 4, writesPerThread = 800;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < writesPerThread; ++i)
                database->Write([&](SqlSession& sql) {
                    // The thread number in the key keeps names unique across threads. 3200 notes
                    // of 3000 bytes make about 9.6 MB, well above the limit checked at the end.
                    sql.Query("INSERT INTO items (name, amount, note) VALUES ($1, $2, $3)",
                              {std::to_string(t) + "-" + std::to_string(i), i, std::string(3000, 'x')});
                });
        });
    for (std::thread& writer : writers)
        writer.join();
    // Cleared only after the writers have joined, so reads overlap the writes to the end. The
    // database stays open for the size check, as SQLite normally deletes the log when the last
    // connection closes.
    writing = false;
    reader.join();
    // About 10 MB were written; the log holds at most the 1000 pages after which it is copied back.
    EXPECT_LT(std::filesystem::file_size(dir.path() / "dicecourt.db-wal"), 6u * 1024 * 1024);
}
