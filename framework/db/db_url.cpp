#include "framework/db/db_url.h"

#include "framework/core/exceptions.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

[[noreturn]] void refuse(const QString& url, const QString& why)
{
    throw EDatabaseError(QStringLiteral("Endereço de banco de dados inválido: '%1' (%2). Use sqlite:ARQUIVO ou "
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
    if (result.database.isEmpty() || result.database == QLatin1String("/")
        || (result.dialect != TSqlDialect::InterBase && result.database.contains(QLatin1Char('/'))))
        refuse(text, QStringLiteral("banco não informado"));
    if (result.port <= 0 || result.port > 65535) refuse(text, QStringLiteral("porta inválida"));

    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("schema") || result.dialect != TSqlDialect::PostgreSQL)
            refuse(text, QStringLiteral("opção desconhecida \"%1\"").arg(key));
        // The name goes into SQL as an identifier: only plain names are taken.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        if (!plain.match(value).hasMatch()) refuse(text, QStringLiteral("nome de esquema inválido"));
        result.schema = value.toLower();
    }
    return result;
}

QString TDbUrl::Display() const
{
    if (dialect == TSqlDialect::SQLite) return QStringLiteral("sqlite:") + path;
    QString shown = SqlDialectName(dialect) + QStringLiteral("://");
    if (!user.isEmpty()) shown += user + QLatin1Char('@');
    shown += host + QLatin1Char(':') + QString::number(port);
    if (!database.startsWith(QLatin1Char('/'))) shown += QLatin1Char('/');
    shown += database;
    if (!schema.isEmpty()) shown += QStringLiteral("?schema=") + schema;
    return shown;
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
