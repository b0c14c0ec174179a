// The database URL, migrations applied once, the demo seeded once, and the client's three
// lookup texts running unchanged with bound parameters on both engines.

#include "framework/db/sqlite_functions.h"
#include "server/schema_migrations.h"
#include "server/sql.h"
#include "tests/server_core/server_core_fixture.h"

#include <QSqlError>
#include <QSqlQuery>

namespace servercore_test {
namespace {

TEST(DatabaseUrl, ReadsBothEnginesAndRefusesWhatItCannotUse)
{
    const server::DatabaseUrl lite = server::DatabaseUrl::parse(QStringLiteral("sqlite:/var/ate/ate.db"));
    EXPECT_EQ(lite.engine, server::DatabaseUrl::Engine::SQLite);
    EXPECT_EQ(lite.path, QStringLiteral("/var/ate/ate.db"));

    const server::DatabaseUrl pg =
        server::DatabaseUrl::parse(QStringLiteral("postgresql://ate:p%40ss%3Aw@db.local:5544/catering?schema=Filial1"));
    EXPECT_EQ(pg.engine, server::DatabaseUrl::Engine::PostgreSQL);
    EXPECT_EQ(pg.user, QStringLiteral("ate"));
    EXPECT_EQ(pg.password, QStringLiteral("p@ss:w"));
    EXPECT_EQ(pg.host, QStringLiteral("db.local"));
    EXPECT_EQ(pg.port, 5544);
    EXPECT_EQ(pg.database, QStringLiteral("catering"));
    EXPECT_EQ(pg.schema, QStringLiteral("filial1"));
    EXPECT_FALSE(pg.display().contains(QLatin1String("p@ss")));
    EXPECT_EQ(server::DatabaseUrl::parse(QStringLiteral("postgresql://u:p@h/d")).port, 5432);

    for (const char* bad : {"sqlite:", "mysql://u:p@h/d", "postgresql://u:p@h:5432/",
                            "postgresql://u:p@h/d?schema=a;drop", "postgresql://u:p@h/d?mode=x", "/tmp/ate.db"})
        EXPECT_THROW(server::DatabaseUrl::parse(QString::fromLatin1(bad)), server::ServerFailure) << bad;

    EXPECT_EQ(server::SeedSpec::parse(QStringLiteral("demo")).kind, server::SeedSpec::Kind::Demo);
    const server::SeedSpec scale = server::SeedSpec::parse(QStringLiteral("scale:250"));
    EXPECT_EQ(scale.kind, server::SeedSpec::Kind::Scale);
    EXPECT_EQ(scale.deliveries, 250);
    for (const char* bad : {"scale:0", "scale:-3", "scale:", "scale:x", "big"})
        EXPECT_THROW(server::SeedSpec::parse(QString::fromLatin1(bad)), server::ServerFailure) << bad;
}

class Schema : public ::testing::TestWithParam<TestDatabase::Engine> {
protected:
    void SetUp() override
    {
        testDb_ = TestDatabase::create(GetParam());
        if (!testDb_) GTEST_SKIP() << "ATE_TEST_PG_URL not set";
        url_ = server::DatabaseUrl::parse(testDb_->url());
    }
    std::unique_ptr<server::Database> open(const char* name)
    {
        return server::Database::open(url_, QString::fromLatin1(name));
    }

    std::unique_ptr<TestDatabase> testDb_;
    server::DatabaseUrl url_;
};

TEST_P(Schema, MigrationsAreAppliedOnceAndInitialisingAgainIsHarmless)
{
    auto db = open("schema-check");
    EXPECT_EQ(server::schemaVersion(*db), 0);
    EXPECT_EQ(server::applyMigrations(*db), static_cast<int>(server::schemaMigrations().size()));
    EXPECT_EQ(server::schemaVersion(*db), server::schemaMigrations().back().version);
    EXPECT_EQ(server::applyMigrations(*db), 0);

    server::initDatabase(url_, server::SeedSpec::parse(QStringLiteral("demo")));
    auto count = [&](const char* table) {
        server::Sql q(*db, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int deliveries = count("DELIVERY");
    const int lines = count("SERVDEL");
    EXPECT_GT(deliveries, 0);
    // Again with the demo: nothing added; the versions are recorded once each.
    server::initDatabase(url_, server::SeedSpec::parse(QStringLiteral("demo")));
    server::initDatabase(url_, std::nullopt);
    EXPECT_EQ(count("DELIVERY"), deliveries);
    EXPECT_EQ(count("SERVDEL"), lines);
    EXPECT_EQ(count("SCHEMAVERSAO"), static_cast<int>(server::schemaMigrations().size()));

    // A scale load adds exactly what was asked, each delivery totalled from its lines.
    server::initDatabase(url_, server::SeedSpec::parse(QStringLiteral("scale:300")));
    EXPECT_EQ(count("DELIVERY"), deliveries + 300);
    server::Sql wrong(
        *db, QStringLiteral("SELECT COUNT(*) FROM DELIVERY D WHERE NOT EXISTS (SELECT 1 FROM SERVDEL S WHERE "
                            "S.NRDELIVERY = D.NRDELIVERY) OR ABS(D.VRBACATX - (SELECT SUM(CASE WHEN "
                            "D.IDTIPNACDEL = '2' THEN S.VRTOTSERVD ELSE S.VRTOTSERVR END) FROM SERVDEL S WHERE "
                            "S.NRDELIVERY = D.NRDELIVERY)) > 0.001"));
    wrong.exec();
    ASSERT_TRUE(wrong.next());
    EXPECT_EQ(wrong.value(0).toInt(), 0);
}

// The three texts exactly as the client keeps them.
const char* const kQryFilial = "SELECT\n   CDFILIAL,\n   NMFILIAL\nFROM\n   FILIAL\nORDER BY\n   CDFILIAL";
const char* const kQryCompanhia =
    "SELECT\n   CO.CDCIA,\n   CO.NMCIA,\n   CO.SGCIA\nFROM\n   COMPANHIA CO,\n   CIAFILI CI\nWHERE\n"
    "    CI.CDCIA    = CO.CDCIA    AND\n    CI.CDFILIAL = :P_CDFILIAL AND\n"
    "    ((CO.SGCIA = :P_SGCIA) OR ('T' = :P_TSGCIA))\nORDER BY\n      SGCIA\n ";
const char* const kQryAgrDeDe =
    "SELECT CL.CDCLASSE, CL.SGCLASSE, CC.DSCLASSECIA\nFROM CLASSE CL, CLASSECIA CC\n"
    "WHERE (CC.CDFILIAL = :CDFILIAL  ) AND\n      (CC.CDCIA    = :CDCIA     ) AND\n"
    "      (CC.CDCLASSE = CL.CDCLASSE) AND\n      (CL.SGCLASSE = NVL(:SGCLASSE,CL.SGCLASSE))\nORDER BY CL.SGCLASSE";

using LookupTexts = ServerCoreTest;

TEST_P(LookupTexts, RunUnchangedWithBoundParameters)
{
    testsupport::DirectConnection client(testDatabase());
    // The client registers NVL on its own SQLite connection; PostgreSQL has it from the schema.
    if (GetParam() == TestDatabase::Engine::SQLite) RegisterSqliteFunctions(client.db());

    auto run = [&](const char* sql, const std::vector<std::pair<const char*, QVariant>>& params, int column) {
        QSqlQuery q(client.db());
        EXPECT_TRUE(q.prepare(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        for (const auto& [name, value] : params) q.bindValue(QString::fromLatin1(name), value);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList values;
        while (q.next()) values << q.value(column).toString();
        return values;
    };

    EXPECT_EQ(run(kQryFilial, {}, 0), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));

    EXPECT_EQ(
        run(kQryCompanhia,
            {{":P_CDFILIAL", QStringLiteral("0001")}, {":P_SGCIA", QString()}, {":P_TSGCIA", QStringLiteral("T")}}, 2),
        (QStringList{QStringLiteral("ATE"), QStringLiteral("OUTRA")}));
    EXPECT_EQ(
        run(kQryCompanhia,
            {{":P_CDFILIAL", QStringLiteral("0001")}, {":P_SGCIA", QStringLiteral("OUTRA")}, {":P_TSGCIA", QString()}},
            0),
        QStringList{QStringLiteral("0002")});
    EXPECT_TRUE(
        run(kQryCompanhia,
            {{":P_CDFILIAL", QStringLiteral("0002")}, {":P_SGCIA", QStringLiteral("OUTRA")}, {":P_TSGCIA", QString()}},
            0)
            .isEmpty());

    // SGCLASSE bound as text picks the class; bound as null, NVL lets every class of the airline through.
    EXPECT_EQ(run(kQryAgrDeDe,
                  {{":CDFILIAL", QStringLiteral("0001")},
                   {":CDCIA", QStringLiteral("0001")},
                   {":SGCLASSE", QStringLiteral("Y")}},
                  0),
              QStringList{QStringLiteral("0003")});
    EXPECT_EQ(run(kQryAgrDeDe,
                  {{":CDFILIAL", QStringLiteral("0001")},
                   {":CDCIA", QStringLiteral("0001")},
                   {":SGCLASSE", QVariant(QMetaType(QMetaType::QString))}},
                  1),
              (QStringList{QStringLiteral("TRIP"), QStringLiteral("Y")}));
    EXPECT_TRUE(run(kQryAgrDeDe,
                    {{":CDFILIAL", QStringLiteral("0001")},
                     {":CDCIA", QStringLiteral("0002")},
                     {":SGCLASSE", QStringLiteral("F")}},
                    0)
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Schema,
                         ::testing::Values(TestDatabase::Engine::SQLite, TestDatabase::Engine::PostgreSQL),
                         engineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, LookupTexts,
                         ::testing::Values(TestDatabase::Engine::SQLite, TestDatabase::Engine::PostgreSQL),
                         engineParamName);

}  // namespace
}  // namespace servercore_test
