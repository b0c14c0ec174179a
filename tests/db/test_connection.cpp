// The shared connection: URLs, opening failures, the read-only guard, NVL on SQLite, and
// reading a file the server is writing.

#include "scratch_database.h"

#include "framework/core/exceptions.h"
#include "framework/db/db_url.h"
#include "framework/db/dtmdbgeral.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

#include <gtest/gtest.h>

namespace {

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message().toStdString();
    }
    return "(no failure)";
}

QVariant scalar(const QString& sql)
{
    QSqlQuery q(dtmDBGeral().Database());
    if (!q.exec(sql) || !q.next()) return QVariant(QStringLiteral("<failed>"));
    return q.value(0);
}

}  // namespace

TEST(DbUrl, ReadsTheFormsTheServerTakes)
{
    const TDbUrl sqlite = TDbUrl::Parse(QStringLiteral("sqlite:/var/lib/ate/demo.db"));
    EXPECT_EQ(sqlite.dialect, TSqlDialect::SQLite);
    EXPECT_EQ(sqlite.path, QStringLiteral("/var/lib/ate/demo.db"));

    const TDbUrl pg = TDbUrl::Parse(QStringLiteral("postgresql://ate:p%40ss%3Aw@db.local:6543/catering"));
    EXPECT_EQ(pg.dialect, TSqlDialect::PostgreSQL);
    EXPECT_EQ(pg.user, QStringLiteral("ate"));
    EXPECT_EQ(pg.password, QStringLiteral("p@ss:w"));
    EXPECT_EQ(pg.host, QStringLiteral("db.local"));
    EXPECT_EQ(pg.port, 6543);
    EXPECT_EQ(pg.database, QStringLiteral("catering"));
    EXPECT_FALSE(pg.Display().contains(QStringLiteral("p@ss"))) << pg.Display().toStdString();

    EXPECT_EQ(TDbUrl::Parse(QStringLiteral("postgresql://u:p@h/db")).port, 5432);
    EXPECT_EQ(TDbUrl::Parse(QStringLiteral("oracle://u:p@h/XE")).dialect, TSqlDialect::Oracle);
    EXPECT_EQ(TDbUrl::Parse(QStringLiteral("interbase://u:p@h/opt/db.fdb")).database, QStringLiteral("/opt/db.fdb"));
}

TEST(DbUrl, RefusesWhatItCannotRead)
{
    for (const char* bad : {"sqlite:", "mysql://u:p@h/db", "postgresql://u:p@/db", "postgresql://u:p@h/", "demo.db"}) {
        const std::string text = messageOf([&] { TDbUrl::Parse(QString::fromLatin1(bad)); });
        EXPECT_NE(text.find("Endereço de banco de dados inválido"), std::string::npos) << bad << ": " << text;
    }
}

class SharedConnection : public ::testing::Test {
protected:
    void TearDown() override { dtmDBGeral().Close(); }
};

TEST_F(SharedConnection, AMissingFileIsRefusedAndNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nowhere.db"));
    const std::string text = messageOf([&] { dtmDBGeral().Open(QStringLiteral("sqlite:") + path); });
    EXPECT_NE(text.find("não foi encontrado"), std::string::npos) << text;
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(dtmDBGeral().Connected());
    EXPECT_THROW(dtmDBGeral().Database(), EDatabaseError);
}

TEST_F(SharedConnection, AFileThatIsNotADatabaseIsRefusedWhenOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const std::string text = messageOf([&] { dtmDBGeral().Open(QStringLiteral("sqlite:") + path); });
    EXPECT_NE(text.find("Não foi possível abrir o banco de dados"), std::string::npos) << text;
    EXPECT_FALSE(dtmDBGeral().Connected());
}

TEST_F(SharedConnection, IsReadOnlyAndHasNvl)
{
    ScratchDatabase scratch(
        {QStringLiteral("CREATE TABLE T (A VARCHAR(4), B INTEGER)"), QStringLiteral("INSERT INTO T VALUES ('x', 1)")});
    dtmDBGeral().Open(scratch.Url());
    EXPECT_EQ(dtmDBGeral().Dialect(), TSqlDialect::SQLite);

    QSqlQuery write(dtmDBGeral().Database());
    EXPECT_FALSE(write.exec(QStringLiteral("INSERT INTO T VALUES ('y', 2)")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);

    EXPECT_EQ(scalar(QStringLiteral("SELECT NVL(NULL, 'dflt')")).toString(), QStringLiteral("dflt"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NVL(A, 'dflt') FROM T")).toString(), QStringLiteral("x"));
    // The first argument keeps its own type when it is not null.
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(NVL(B, 'z')) FROM T")).toString(), QStringLiteral("integer"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NVL(NULL, NULL) IS NULL")).toInt(), 1);
}

TEST_F(SharedConnection, ReadsWhileTheServerHoldsTheWriteLock)
{
    ScratchDatabase scratch({QStringLiteral("CREATE TABLE T (A INTEGER)"), QStringLiteral("INSERT INTO T VALUES (1)")});
    dtmDBGeral().Open(scratch.Url());
    scratch.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    scratch.Exec(QStringLiteral("INSERT INTO T VALUES (2)"));
    // The reader sees the last committed state at once instead of waiting for the writer.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    scratch.Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    // Opening did not take the file out of WAL mode.
    QSqlQuery mode(scratch.Writer());
    ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
}

TEST_F(SharedConnection, ReopeningSwitchesDatabases)
{
    ScratchDatabase first({QStringLiteral("CREATE TABLE T (A INTEGER)"), QStringLiteral("INSERT INTO T VALUES (1)")});
    QTemporaryDir dir;
    dtmDBGeral().Open(first.Url());
    EXPECT_EQ(scalar(QStringLiteral("SELECT A FROM T")).toInt(), 1);
    // A failed reopen leaves the module closed, not on the old database.
    EXPECT_THROW(dtmDBGeral().Open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("x.db"))), EDatabaseError);
    EXPECT_FALSE(dtmDBGeral().Connected());
    dtmDBGeral().Open(first.Url());
    EXPECT_TRUE(dtmDBGeral().Connected());
}
