#include "server/net/command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>

namespace server::net {

namespace {

constexpr int kMaxThreads = 256;
constexpr qsizetype kMinFrameBytes = 1024;
constexpr qsizetype kMaxFrameBytes = qsizetype{1} << 30;
constexpr qint64 kMaxConnections = 1'000'000;
constexpr qsizetype kMaxBufferedBytes = qsizetype{1} << 40;

QCommandLineOption valueOption(const char* name)
{
    return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("valor"));
}

QCommandLineOption flagOption(const char* name) { return QCommandLineOption(QString::fromLatin1(name), QString()); }

// The parser of one command: its options only; positional arguments counted by the caller.
// QCommandLineParser's own refusals are English; they are said again in Portuguese.
void parseCommand(QCommandLineParser& parser, const QString& command, const QStringList& args)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The first entry stands for the program name.
    if (parser.parse(QStringList{QStringLiteral("ate02700-server")} + args.mid(1))) return;
    if (!parser.unknownOptionNames().isEmpty())
        throw UsageError(
            QStringLiteral("Opção desconhecida para %1: \"--%2\".").arg(command, parser.unknownOptionNames().front()));
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QRegularExpressionMatch m = quoted.match(parser.errorText());
    if (m.hasMatch()) throw UsageError(QStringLiteral("A opção %1 exige um valor.").arg(m.captured(1)));
    throw UsageError(QStringLiteral("Linha de comando inválida para %1: %2").arg(command, parser.errorText()));
}

void expectPositionals(const QCommandLineParser& parser, const QString& command, qsizetype count, const QString& what)
{
    const QStringList extra = parser.positionalArguments();
    if (extra.size() > count)
        throw UsageError(QStringLiteral("Argumento inesperado para %1: \"%2\".").arg(command, extra[count]));
    if (extra.size() < count) throw UsageError(QStringLiteral("O comando %1 exige %2.").arg(command, what));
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

// How fast an address may open connections, and how many refusal lines the log takes.
void parseFloodLimits(const QCommandLineParser& parser, ServeOptions& o)
{
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    if (isSet("connection-rate")) {
        bool ok = false;
        const double rate = value("connection-rate").toDouble(&ok);
        if (!ok || !std::isfinite(rate) || rate < 0.01 || rate > kMaxConnections)
            throw UsageError(QStringLiteral("Valor inválido para --connection-rate: \"%1\" (esperado um número de "
                                            "conexões por segundo de 0.01 a %2).")
                                 .arg(value("connection-rate"))
                                 .arg(kMaxConnections));
        o.connectionRate = rate;
    }
    if (isSet("connection-burst"))
        o.connectionBurst = static_cast<int>(
            parseInteger(value("connection-burst"), QStringLiteral("--connection-burst"), 1, kMaxConnections));
    if (isSet("refusal-log-lines"))
        o.refusalLogLines = static_cast<int>(
            parseInteger(value("refusal-log-lines"), QStringLiteral("--refusal-log-lines"), 1, kMaxConnections));
    if (isSet("refusal-log-interval"))
        o.refusalLogInterval = parseSeconds(value("refusal-log-interval"), QStringLiteral("--refusal-log-interval"));
}

DatabaseUrl requireDatabase(const QCommandLineParser& parser, const QString& command)
{
    if (!parser.isSet(QStringLiteral("db")))
        throw UsageError(QStringLiteral("O comando %1 exige --db URL.").arg(command));
    return DatabaseUrl::parse(parser.value(QStringLiteral("db")));
}

BranchScope branchesOf(const QString& text, const QString& option)
{
    try {
        return BranchScope::parse(text);
    } catch (const ServerFailure& e) {
        throw UsageError(QStringLiteral("%1: %2").arg(option, e.Message()));
    }
}

InitCommand parseInit(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addOptions({valueOption("db"), valueOption("seed")});
    parseCommand(parser, QStringLiteral("init"), args);
    expectPositionals(parser, QStringLiteral("init"), 0, QString());
    InitCommand command;
    if (parser.isSet(QStringLiteral("seed"))) command.seed = SeedSpec::parse(parser.value(QStringLiteral("seed")));
    command.database = requireDatabase(parser, QStringLiteral("init"));
    return command;
}

ServeCommand parseServe(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addOptions({valueOption("db"), valueOption("listen"), valueOption("threads"), valueOption("idle-timeout"),
                       valueOption("max-frame"), valueOption("frame-timeout"), valueOption("max-connections"),
                       valueOption("max-connections-per-address"), valueOption("max-buffered"), valueOption("tls-cert"),
                       valueOption("tls-key"), flagOption("trusted-network")});
    parser.addOptions({valueOption("connection-rate"), valueOption("connection-burst"),
                       valueOption("refusal-log-lines"), valueOption("refusal-log-interval")});
    parseCommand(parser, QStringLiteral("serve"), args);
    expectPositionals(parser, QStringLiteral("serve"), 0, QString());
    ServeCommand command;
    ServeOptions& o = command.options;
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    if (isSet("listen")) parseListen(value("listen"), o);
    if (isSet("threads"))
        o.threads = static_cast<int>(parseInteger(value("threads"), QStringLiteral("--threads"), 1, kMaxThreads));
    if (isSet("idle-timeout")) o.idleTimeout = parseSeconds(value("idle-timeout"), QStringLiteral("--idle-timeout"));
    if (isSet("max-frame"))
        o.maxFrameBytes =
            parseInteger(value("max-frame"), QStringLiteral("--max-frame"), kMinFrameBytes, kMaxFrameBytes);
    if (isSet("frame-timeout"))
        o.frameTimeout = parseSeconds(value("frame-timeout"), QStringLiteral("--frame-timeout"));
    if (isSet("max-connections"))
        o.maxConnections = static_cast<int>(
            parseInteger(value("max-connections"), QStringLiteral("--max-connections"), 1, kMaxConnections));
    if (isSet("max-connections-per-address"))
        o.maxConnectionsPerAddress = static_cast<int>(parseInteger(
            value("max-connections-per-address"), QStringLiteral("--max-connections-per-address"), 1, kMaxConnections));
    if (isSet("max-buffered"))
        o.maxBufferedBytes =
            parseInteger(value("max-buffered"), QStringLiteral("--max-buffered"), kMinFrameBytes, kMaxBufferedBytes);
    parseFloodLimits(parser, o);
    if (isSet("tls-cert") != isSet("tls-key"))
        throw UsageError(
            QStringLiteral("--tls-cert e --tls-key são dados juntos: o certificado do servidor e "
                           "sua chave privada."));
    if (isSet("tls-cert")) o.tls = TlsFiles{value("tls-cert"), value("tls-key")};
    o.trustedNetwork = isSet("trusted-network");
    o.database = requireDatabase(parser, QStringLiteral("serve"));
    return command;
}

ClientCommand parseClient(const QStringList& args)
{
    const QString action = args.size() > 1 ? args[1] : QString();
    QCommandLineParser parser;
    parser.addOptions({valueOption("db"), valueOption("branches")});
    const QString command = QStringLiteral("client %1").arg(action);
    ClientCommand out;
    if (action == QLatin1String("add")) {
        out.action = ClientCommand::Action::Add;
    } else if (action == QLatin1String("list")) {
        out.action = ClientCommand::Action::List;
    } else if (action == QLatin1String("revoke")) {
        out.action = ClientCommand::Action::Revoke;
    } else if (action == QLatin1String("branches")) {
        out.action = ClientCommand::Action::Branches;
    } else {
        throw UsageError(action.isEmpty() ? QStringLiteral("Informe a ação de client: add, list, revoke ou branches.")
                                          : QStringLiteral("Ação desconhecida de client: \"%1\" (use add, list, "
                                                           "revoke ou branches).")
                                                .arg(action));
    }
    parseCommand(parser, command, args.mid(1));
    const bool takesBranchesOption = out.action == ClientCommand::Action::Add;
    if (parser.isSet(QStringLiteral("branches")) && !takesBranchesOption)
        throw UsageError(QStringLiteral("Opção desconhecida para %1: \"--branches\".").arg(command));
    switch (out.action) {
    case ClientCommand::Action::Add:
        expectPositionals(parser, command, 1, QStringLiteral("o nome da estação"));
        if (!parser.isSet(QStringLiteral("branches")))
            throw UsageError(
                QStringLiteral("O comando client add exige --branches (filiais separadas por vírgula, "
                               "ou * para todas)."));
        out.branches = branchesOf(parser.value(QStringLiteral("branches")), QStringLiteral("--branches"));
        break;
    case ClientCommand::Action::List: expectPositionals(parser, command, 0, QString()); break;
    case ClientCommand::Action::Revoke:
        expectPositionals(parser, command, 1, QStringLiteral("o nome da estação"));
        break;
    case ClientCommand::Action::Branches:
        expectPositionals(parser, command, 2, QStringLiteral("o nome da estação e as filiais"));
        out.branches = branchesOf(parser.positionalArguments()[1], QStringLiteral("filiais"));
        break;
    }
    if (out.action != ClientCommand::Action::List) out.name = parser.positionalArguments().front();
    out.database = requireDatabase(parser, command);
    return out;
}

}  // namespace

Command parseCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty()) throw UsageError(QStringLiteral("Informe um comando: init, serve ou client."));
    const QString& command = arguments.front();
    if (command == QLatin1String("init")) return parseInit(arguments);
    if (command == QLatin1String("serve")) return parseServe(arguments);
    if (command == QLatin1String("client")) return parseClient(arguments);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
        return HelpCommand{};
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) return VersionCommand{};
    throw UsageError(QStringLiteral("Comando desconhecido: \"%1\" (use init, serve ou client).").arg(command));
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
        "                        [--connection-rate N] [--connection-burst N]\n"
        "                        [--refusal-log-lines N] [--refusal-log-interval SEGUNDOS]\n"
        "                        [--tls-cert ARQUIVO --tls-key ARQUIVO] [--trusted-network]\n"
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
        "      --connection-rate, --connection-burst\n"
        "                      conexões que um mesmo endereço pode abrir: --connection-burst de uma vez\n"
        "                      (padrão 200), depois --connection-rate por segundo (padrão 20); as\n"
        "                      demais são recusadas ao chegar\n"
        "      --refusal-log-lines, --refusal-log-interval\n"
        "                      linhas de recusa de cada tipo no registro a cada intervalo (padrão 20\n"
        "                      a cada 10 s); as demais são contadas numa linha só\n"
        "      --tls-cert, --tls-key\n"
        "                      certificado do servidor (PEM, com a cadeia) e sua chave privada: toda\n"
        "                      conexão passa a ser cifrada (TLS)\n"
        "      --trusted-network\n"
        "                      permite escutar fora do loopback sem estações cadastradas (somente\n"
        "                      numa rede em que todos os computadores são confiáveis)\n"
        "\n"
        "  ate02700-server client add NOME --branches FILIAIS --db URL\n"
        "      Cadastra a estação de trabalho NOME para as filiais dadas (separadas por vírgula,\n"
        "      ou * para todas) e mostra sua chave, uma única vez.\n"
        "  ate02700-server client list --db URL\n"
        "  ate02700-server client revoke NOME --db URL\n"
        "  ate02700-server client branches NOME FILIAIS --db URL\n"
        "      Lista as estações, revoga uma estação, troca as filiais de uma estação.\n"
        "\n"
        "  ate02700-server --help | --version\n"
        "\n"
        "As opções aceitam \"--opção valor\" e \"--opção=valor\".\n"
        "\n"
        "URL do banco:\n"
        "  sqlite:CAMINHO\n"
        "  postgresql://USUARIO:SENHA@HOST:PORTA/BANCO\n"
        "\n"
        "SIGTERM ou SIGINT encerram o servidor depois de concluir as chamadas em andamento.\n");
}

}  // namespace server::net
