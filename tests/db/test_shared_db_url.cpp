// One reader of database URLs for the host and the application server: the same URL means
// the same database, schema included, to both.

#include "framework/core/exceptions.h"
#include "framework/db/db_url.h"
#include "framework/db/dtmdbgeral.h"
#include "server/database.h"
#include "tests/support/test_database.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

TEST(SharedDbUrl, SchemaAndOptionsReadAlikeByHostAndServer)
{
    const QString url = QStringLiteral("postgresql://ate:p%40ss@db.local:5544/catering?schema=Filial1");
    const TDbUrl host = TDbUrl::Parse(url);
    const server::DatabaseUrl server = server::DatabaseUrl::parse(url);
    EXPECT_EQ(host.schema, QStringLiteral("filial1"));
    EXPECT_EQ(server.schema, host.schema);
    EXPECT_EQ(server.password, QStringLiteral("p@ss"));
    EXPECT_EQ(server.display(), host.Display());
    EXPECT_TRUE(host.Display().endsWith(QLatin1String("?schema=filial1")));

    // Refused by both, with the same text.
    for (const char* bad : {"postgresql://u:p@h/d?sslmode=x", "postgresql://u:p@h/d?schema=a;b",
                            "postgresql://u:p@h:0/d", "postgresql://u:p@h/a/b"}) {
        QString hostText, serverText;
        try {
            TDbUrl::Parse(QString::fromLatin1(bad));
        } catch (const EDatabaseError& e) {
            hostText = e.Message();
        }
        try {
            server::DatabaseUrl::parse(QString::fromLatin1(bad));
        } catch (const server::ServerFailure& e) {
            serverText = e.Message();
        }
        EXPECT_FALSE(hostText.isEmpty()) << bad;
        EXPECT_EQ(serverText, hostText) << bad;
    }
    // The host also reaches Oracle and InterBase; the server does not.
    EXPECT_NO_THROW(TDbUrl::Parse(QStringLiteral("oracle://u:p@h/XE")));
    EXPECT_THROW(server::DatabaseUrl::parse(QStringLiteral("oracle://u:p@h/XE")), server::ServerFailure);
}

TEST(SharedDbUrl, TheHostReadsTheSchemaTheServerMade)
{
    const auto db = testsupport::TestDatabase::postgresql();
    if (!db) GTEST_SKIP() << "ATE_TEST_PG_URL not set";
    const QString url = db->url() + QStringLiteral("?schema=filial_b");
    server::initDatabase(server::DatabaseUrl::parse(url), server::SeedSpec::parse(QStringLiteral("demo")));

    TDtmDBGeral module;
    module.Open(url);
    QSqlQuery q(module.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM FILIAL")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);  // the demo's branches, in that schema only
    module.Close();
}

}  // namespace
