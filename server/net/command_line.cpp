#include "server/net/command_line.h"

#include <cmath>

namespace server::net {

namespace {

constexpr int kMaxThreads = 256;
constexpr qsizetype kMinFrameBytes = 1024;
constexpr qsizetype kMaxFrameBytes = qsizetype{1} << 30;
constexpr qint64 kMaxConnections = 1'000'000;
constexpr qsizetype kMaxBufferedBytes = qsizetype{1} << 40;

// "--name value" or "--name=value"; advances `i` past what it consumed.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, const QString& name)
{
    const QString& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            throw UsageError(QStringLiteral("A opção %1 exige um valor.").arg(name));
        i += 1;
        return args[i];
    }
    if (arg.startsWith(name + QLatin1Char('='))) return arg.mid(name.size() + 1);
    return std::nullopt;
}

qint64 parseInteger(const QString& text, const QString& option, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw UsageError(QStringLiteral("Valor inválido para %1: \"%2\" (esperado um número de %3 a %4).")
                             .arg(option, text)
                             .arg(min)
                             .arg(max));
    return value;
}

// "127.0.0.1:7027", "[::1]:7027", "localhost:7027", "*:7027" (every interface), or a port alone.
void parseListen(const QString& text, ServeOptions& options)
{
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0) throw UsageError(QStringLiteral("Endereço inválido para --listen: \"%1\".").arg(text));
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
    } else {
        port = text;
    }
    options.port = static_cast<quint16>(parseInteger(port, QStringLiteral("--listen"), 0, 65535));
    if (host.isEmpty() || host == QLatin1String("localhost")) {
        options.address = QHostAddress(QHostAddress::LocalHost);
    } else if (host == QLatin1String("*")) {
        options.address = QHostAddress(QHostAddress::Any);
    } else if (QHostAddress address; address.setAddress(host)) {
        options.address = address;
    } else {
        throw UsageError(QStringLiteral("Endereço inválido para --listen: \"%1\" (use um endereço IP, "
                                        "localhost ou *).")
                             .arg(host));
    }
}

std::chrono::milliseconds parseSeconds(const QString& text, const QString& option)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw UsageError(QStringLiteral("Valor inválido para %1: \"%2\" (esperado um número de segundos "
                                        "maior que zero).")
                             .arg(option, text));
    return std::chrono::milliseconds(std::max<qint64>(1, std::llround(seconds * 1000)));
}

DatabaseUrl requireDatabase(const std::optional<QString>& url, const QString& command)
{
    if (!url) throw UsageError(QStringLiteral("O comando %1 exige --db URL.").arg(command));
    return DatabaseUrl::parse(*url);
}

[[noreturn]] void unknownOption(const QString& arg, const QString& command)
{
    throw UsageError(QStringLiteral("Opção desconhecida para %1: \"%2\".").arg(command, arg));
}

InitCommand parseInit(const QStringList& args)
{
    std::optional<QString> db;
    InitCommand command;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (auto v = optionValue(args, i, QStringLiteral("--db"))) {
            db = *v;
        } else if (auto s = optionValue(args, i, QStringLiteral("--seed"))) {
            command.seed = SeedSpec::parse(*s);
        } else {
            unknownOption(args[i], QStringLiteral("init"));
        }
    }
    command.database = requireDatabase(db, QStringLiteral("init"));
    return command;
}

ServeCommand parseServe(const QStringList& args)
{
    std::optional<QString> db;
    ServeCommand command;
    ServeOptions& o = command.options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (auto v = optionValue(args, i, QStringLiteral("--db"))) {
            db = *v;
        } else if (auto l = optionValue(args, i, QStringLiteral("--listen"))) {
            parseListen(*l, o);
        } else if (auto t = optionValue(args, i, QStringLiteral("--threads"))) {
            o.threads = static_cast<int>(parseInteger(*t, QStringLiteral("--threads"), 1, kMaxThreads));
        } else if (auto s = optionValue(args, i, QStringLiteral("--idle-timeout"))) {
            o.idleTimeout = parseSeconds(*s, QStringLiteral("--idle-timeout"));
        } else if (auto f = optionValue(args, i, QStringLiteral("--max-frame"))) {
            o.maxFrameBytes = parseInteger(*f, QStringLiteral("--max-frame"), kMinFrameBytes, kMaxFrameBytes);
        } else if (auto ft = optionValue(args, i, QStringLiteral("--frame-timeout"))) {
            o.frameTimeout = parseSeconds(*ft, QStringLiteral("--frame-timeout"));
        } else if (auto mc = optionValue(args, i, QStringLiteral("--max-connections"))) {
            o.maxConnections = static_cast<int>(parseInteger(*mc, QStringLiteral("--max-connections"), 1, kMaxConnections));
        } else if (auto ma = optionValue(args, i, QStringLiteral("--max-connections-per-address"))) {
            o.maxConnectionsPerAddress =
                static_cast<int>(parseInteger(*ma, QStringLiteral("--max-connections-per-address"), 1, kMaxConnections));
        } else if (auto mb = optionValue(args, i, QStringLiteral("--max-buffered"))) {
            o.maxBufferedBytes = parseInteger(*mb, QStringLiteral("--max-buffered"), kMinFrameBytes, kMaxBufferedBytes);
        } else {
            unknownOption(args[i], QStringLiteral("serve"));
        }
    }
    o.database = requireDatabase(db, QStringLiteral("serve"));
    return command;
}

}  // namespace

Command parseCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty()) throw UsageError(QStringLiteral("Informe um comando: init ou serve."));
    const QString& command = arguments.front();
    if (command == QLatin1String("init")) return parseInit(arguments);
    if (command == QLatin1String("serve")) return parseServe(arguments);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help"))
        return HelpCommand{};
    throw UsageError(QStringLiteral("Comando desconhecido: \"%1\" (use init ou serve).").arg(command));
}

QString usageText()
{
    return QStringLiteral(
        "Servidor de aplicação ATE02700.rdmManuDelValor\n"
        "\n"
        "Uso:\n"
        "  ate02700-server init  --db URL [--seed demo | --seed scale:N]\n"
        "      Cria ou atualiza o esquema do banco; com --seed grava dados de demonstração\n"
        "      (demo) ou N deliveries adicionais para testes de volume (scale:N).\n"
        "\n"
        "  ate02700-server serve --db URL [--listen HOST:PORTA] [--threads N]\n"
        "                        [--idle-timeout SEGUNDOS] [--max-frame BYTES]\n"
        "                        [--frame-timeout SEGUNDOS] [--max-connections N]\n"
        "                        [--max-connections-per-address N] [--max-buffered BYTES]\n"
        "      Atende o objeto ATE02700.rdmManuDelValor.\n"
        "      --listen        endereço de escuta (padrão 127.0.0.1:7027; porta 0 escolhe uma porta\n"
        "                      livre e a anuncia em \"listening on HOST:PORTA\"; * escuta em todas as\n"
        "                      interfaces)\n"
        "      --threads       tarefas de atendimento, cada uma com sua conexão ao banco (padrão 8)\n"
        "      --idle-timeout  fecha a conexão sem atividade após este tempo (padrão 30)\n"
        "      --max-frame     tamanho máximo de uma mensagem (padrão 16777216)\n"
        "      --frame-timeout prazo, em segundos, para uma mensagem chegar inteira e para o cliente\n"
        "                      receber uma resposta que espera no servidor (padrão 60)\n"
        "      --max-connections            conexões atendidas ao mesmo tempo (padrão 1000)\n"
        "      --max-connections-per-address  conexões de um mesmo endereço (padrão 100)\n"
        "      --max-buffered  bytes retidos para mensagens em todas as conexões, além de uma\n"
        "                      pequena reserva por conexão (padrão 268435456)\n"
        "\n"
        "URL do banco:\n"
        "  sqlite:CAMINHO\n"
        "  postgresql://USUARIO:SENHA@HOST:PORTA/BANCO\n"
        "\n"
        "SIGTERM ou SIGINT encerram o servidor depois de concluir as chamadas em andamento.\n");
}

}  // namespace server::net
