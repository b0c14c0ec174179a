#pragma once
// The server's database: where it is (URL), one connection per thread, and schema setup.

#include "framework/core/exceptions.h"

#include <QString>

#include <memory>
#include <optional>

class QSqlDatabase;
struct TDbUrl;

namespace server {

class StatementCache;
class SqliteStatements;

// A failure of the server that is reported to the caller with this Portuguese text.
class ServerFailure : public Exception {
public:
    using Exception::Exception;
};

// A lock wait that ran out (another operator is writing the same data): worth retrying.
// `conflict`: the database broke a deadlock or a serialisation conflict by rolling this
// transaction back, so running the whole transaction again is safe.
class DatabaseBusy : public ServerFailure {
public:
    explicit DatabaseBusy(bool conflict = false);
    bool conflict() const { return conflict_; }

private:
    bool conflict_ = false;
};

// A failure of the database itself. The caller gets a text without the database's own words
// (they may quote SQL); the detail goes to the server's log (standard error).
[[noreturn]] void raiseDatabaseFailure(const QString& what, const QString& detail);

// "sqlite:PATH" or "postgresql://USER:PASSWORD@HOST:PORT/DB": the engines the server uses, as
// read by the framework's one reader of database URLs (framework/db/db_url.h).
struct DatabaseUrl {
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString path;  // SQLite file
    QString user, password, host, database;
    int port = 5432;
    // PostgreSQL only: the schema to work in ("?schema=NAME"), created when missing. Empty
    // means the server's default search path. Lets tests and several installations share
    // one database.
    QString schema;

    static DatabaseUrl parse(const QString& url);  // ServerFailure on a malformed URL
    QString display() const;                       // without the password, for logs
    TDbUrl location() const;                       // as the framework's reader gives it
};

// What `init --seed` writes.
struct SeedSpec {
    enum class Kind { Demo, Scale };
    Kind kind = Kind::Demo;
    int deliveries = 0;                          // Scale: how many deliveries to add
    static SeedSpec parse(const QString& text);  // "demo" or "scale:N"; ServerFailure otherwise
};

// One open connection. A connection belongs to the thread that opened it.
class Database {
public:
    static std::unique_ptr<Database> open(const DatabaseUrl& url, const QString& connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QSqlDatabase& sql();
    // The statements prepared on this connection (see Sql), kept until it closes.
    StatementCache& statements();
    // SQLite: the sqlite3 library's statements of this connection (see PacketQuery);
    // nullptr on PostgreSQL.
    SqliteStatements* sqliteStatements();
    const DatabaseUrl& url() const;
    DatabaseUrl::Engine engine() const;
    bool tableExists(const QString& name);
    // How long a write waits for a lock held by another connection before it fails with
    // DatabaseBusy (5 s unless changed).
    void setLockTimeout(int milliseconds);
    // The most a list read for an answer may take on the wire (the server's frame limit); 0,
    // the default, puts no limit. See PacketQuery::refuseOver.
    void setAnswerLimit(qsizetype bytes);
    qsizetype answerLimit() const;

private:
    Database();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Creates or migrates the schema (each migration once, in a transaction), then seeds.
void initDatabase(const DatabaseUrl& url, const std::optional<SeedSpec>& seed);

}  // namespace server
