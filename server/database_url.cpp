#include "server/database.h"

#include "framework/db/db_url.h"

namespace server {

DatabaseUrl DatabaseUrl::parse(const QString& text)
{
    TDbUrl read;
    try {
        read = TDbUrl::Parse(text);
    } catch (const EDatabaseError& e) {
        throw ServerFailure(e.Message());
    }
    DatabaseUrl url;
    if (read.dialect == TSqlDialect::SQLite)
        url.engine = Engine::SQLite;
    else if (read.dialect == TSqlDialect::PostgreSQL)
        url.engine = Engine::PostgreSQL;
    else
        throw ServerFailure(QStringLiteral("Endereço de banco de dados inválido: '%1'. O servidor de aplicação usa "
                                           "sqlite:ARQUIVO ou postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO.")
                                .arg(text));
    url.path = read.path;
    url.user = read.user;
    url.password = read.password;
    url.host = read.host;
    url.database = read.database;
    url.port = read.port;
    url.schema = read.schema;
    return url;
}

TDbUrl DatabaseUrl::location() const
{
    TDbUrl url;
    url.dialect = engine == Engine::SQLite ? TSqlDialect::SQLite : TSqlDialect::PostgreSQL;
    url.path = path;
    url.user = user;
    url.password = password;
    url.host = host;
    url.database = database;
    url.port = port;
    url.schema = schema;
    return url;
}

QString DatabaseUrl::display() const { return location().Display(); }

SeedSpec SeedSpec::parse(const QString& text)
{
    const QString t = text.trimmed();
    SeedSpec spec;
    if (t == QLatin1String("demo")) {
        spec.kind = Kind::Demo;
        return spec;
    }
    if (t.startsWith(QLatin1String("scale:"))) {
        bool ok = false;
        const int n = t.mid(6).toInt(&ok);
        if (ok && n > 0) {
            spec.kind = Kind::Scale;
            spec.deliveries = n;
            return spec;
        }
    }
    throw ServerFailure(QStringLiteral("Carga de dados inválida \"%1\": use demo ou scale:N (N > 0).").arg(text));
}

}  // namespace server
