#include "framework/db/db_url.h"

#include "framework/core/exceptions.h"

#include <QUrl>

namespace {

[[noreturn]] void refuse(const QString& url, const QString& why)
{
    throw EDatabaseError(
        QStringLiteral("Endereço de banco de dados inválido: '%1' (%2). Use sqlite:ARQUIVO ou "
                       "postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO.")
            .arg(url, why));
}

int defaultPort(TSqlDialect dialect)
{
    switch (dialect) {
    case TSqlDialect::PostgreSQL: return 5432;
    case TSqlDialect::Oracle: return 1521;
    case TSqlDialect::InterBase: return 3050;
    case TSqlDialect::SQLite: break;
    }
    return 0;
}

}  // namespace

TDbUrl TDbUrl::Parse(const QString& text)
{
    const QString url = text.trimmed();
    TDbUrl result;
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        result.dialect = TSqlDialect::SQLite;
        result.path = url.mid(int(qstrlen("sqlite:")));
        if (result.path.isEmpty()) refuse(text, QStringLiteral("arquivo não informado"));
        return result;
    }

    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) refuse(text, parsed.errorString());
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))
        result.dialect = TSqlDialect::PostgreSQL;
    else if (scheme == QLatin1String("oracle"))
        result.dialect = TSqlDialect::Oracle;
    else if (scheme == QLatin1String("interbase"))
        result.dialect = TSqlDialect::InterBase;
    else
        refuse(text, QStringLiteral("tipo de banco desconhecido"));

    result.user = parsed.userName(QUrl::FullyDecoded);
    result.password = parsed.password(QUrl::FullyDecoded);
    result.host = parsed.host(QUrl::FullyDecoded);
    result.port = parsed.port(defaultPort(result.dialect));
    result.database = parsed.path(QUrl::FullyDecoded);
    if (result.database.startsWith(QLatin1Char('/')) && result.dialect != TSqlDialect::InterBase)
        result.database.remove(0, 1);
    if (result.host.isEmpty()) refuse(text, QStringLiteral("servidor não informado"));
    if (result.database.isEmpty() || result.database == QLatin1String("/"))
        refuse(text, QStringLiteral("banco não informado"));
    return result;
}

QString TDbUrl::Display() const
{
    if (dialect == TSqlDialect::SQLite) return QStringLiteral("sqlite:") + path;
    QString shown = SqlDialectName(dialect) + QStringLiteral("://");
    if (!user.isEmpty()) shown += user + QLatin1Char('@');
    shown += host + QLatin1Char(':') + QString::number(port);
    if (!database.startsWith(QLatin1Char('/'))) shown += QLatin1Char('/');
    return shown + database;
}

QString TDbUrl::DriverName() const
{
    switch (dialect) {
    case TSqlDialect::SQLite: return QStringLiteral("QSQLITE");
    case TSqlDialect::PostgreSQL: return QStringLiteral("QPSQL");
    case TSqlDialect::Oracle: return QStringLiteral("QOCI");
    case TSqlDialect::InterBase: return QStringLiteral("QIBASE");
    }
    return {};
}
