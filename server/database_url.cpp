#include "server/database.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace server {

namespace {

[[noreturn]] void malformed(const QString& url, const QString& why)
{
    throw ServerFailure(QStringLiteral("Endereço do banco de dados inválido (%1): %2").arg(url, why));
}

}  // namespace

DatabaseUrl DatabaseUrl::parse(const QString& text)
{
    DatabaseUrl url;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        url.engine = Engine::SQLite;
        url.path = trimmed.mid(7);
        if (url.path.isEmpty()) malformed(text, QStringLiteral("falta o caminho do arquivo."));
        return url;
    }
    if (!trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive))
        malformed(text, QStringLiteral("use sqlite:CAMINHO ou postgresql://USUARIO:SENHA@HOST:PORTA/BANCO."));

    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid()) malformed(text, parsed.errorString());
    url.engine = Engine::PostgreSQL;
    url.user = parsed.userName(QUrl::FullyDecoded);
    url.password = parsed.password(QUrl::FullyDecoded);
    url.host = parsed.host(QUrl::FullyDecoded);
    url.port = parsed.port(5432);
    url.database = parsed.path(QUrl::FullyDecoded);
    if (url.database.startsWith(QLatin1Char('/'))) url.database.remove(0, 1);
    if (url.host.isEmpty()) malformed(text, QStringLiteral("falta o servidor."));
    if (url.database.isEmpty() || url.database.contains(QLatin1Char('/')))
        malformed(text, QStringLiteral("falta o nome do banco."));
    if (url.port <= 0 || url.port > 65535) malformed(text, QStringLiteral("porta inválida."));

    const QUrlQuery query(parsed);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("schema")) malformed(text, QStringLiteral("opção desconhecida \"%1\".").arg(key));
        // The schema name goes into SQL as an identifier: only plain names are taken.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        if (!plain.match(value).hasMatch()) malformed(text, QStringLiteral("nome de esquema inválido."));
        url.schema = value.toLower();
    }
    return url;
}

QString DatabaseUrl::display() const
{
    if (engine == Engine::SQLite) return QStringLiteral("sqlite:") + path;
    QString text = QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    if (!schema.isEmpty()) text += QStringLiteral("?schema=") + schema;
    return text;
}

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
