#pragma once
// Databases made for one test and thrown away after it.
//
//   auto db = testsupport::TestDatabase::sqlite();        // a file in a temporary folder
//   auto pg = testsupport::TestDatabase::postgresql();    // nullptr unless ATE_TEST_PG_URL is set
//   if (!pg) GTEST_SKIP() << "ATE_TEST_PG_URL not set";
//   db->url();  // "sqlite:/tmp/.../ate.db" or "postgresql://USER:PASSWORD@HOST:PORT/ate_t_..."
//
// The PostgreSQL variant creates a database of its own on the cluster ATE_TEST_PG_URL points
// to (the role there may create databases) and drops it at the end, so suites running at the
// same time never see each other's rows. Failures to set up throw std::runtime_error, which
// fails the test that asked.

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace testsupport {

// A temporary folder, removed with everything in it at the end; throws when none can be made.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// ATE_TEST_PG_URL, when set.
std::optional<QString> postgresqlTestUrl();

class TestDatabase {
public:
    enum class Engine { SQLite, PostgreSQL };

    static std::unique_ptr<TestDatabase> sqlite();
    static std::unique_ptr<TestDatabase> postgresql();
    static std::unique_ptr<TestDatabase> create(Engine engine);  // nullptr: PostgreSQL not configured

    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return engine_; }
    const QString& url() const { return url_; }
    // The folder of a SQLite database (also a place for the test's own files).
    const TempDir& dir() const { return dir_; }

private:
    TestDatabase(Engine engine, QString url, QString scratchName);

    Engine engine_;
    TempDir dir_;
    QString url_;
    QString scratchName_;  // the PostgreSQL database to drop
};

// A connection of the test's own to a test database, for preparing and checking rows behind
// the server's back. Belongs to the thread that made it.
class DirectConnection {
public:
    explicit DirectConnection(const TestDatabase& database);
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    QSqlDatabase& db() { return db_; }
    // Runs a statement; throws std::runtime_error with the database's text when it fails.
    void exec(const QString& statement);
    // The first column of every row of a query.
    QVariantList column(const QString& query);
    // The first column of the first row (an invalid QVariant when there is no row).
    QVariant scalar(const QString& query);

private:
    QString name_;
    QSqlDatabase db_;
};

// Holds the database's write lock until release() or the end of its life, so that the
// server's writes wait (SQLite: BEGIN IMMEDIATE; PostgreSQL: an exclusive lock on DELIVERY,
// which every write of the server touches). Reads of the server are not held up on SQLite.
class WriteLock {
public:
    explicit WriteLock(const TestDatabase& database);
    ~WriteLock();
    void release();

private:
    DirectConnection connection_;
    bool held_ = false;
};

// Engine name for test parameters and messages: "SQLite", "PostgreSQL".
QString engineName(TestDatabase::Engine engine);

}  // namespace testsupport
