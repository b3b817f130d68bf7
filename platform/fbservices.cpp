#include "fbservices.h"

#include "gravacaosegura.h"

#include "database.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lines the backup tool writes when it has finished its work.
const QString kFimBackup = QStringLiteral("closing file, committing, and finishing");
const QString kFimRestore = QStringLiteral("finishing, closing, and going home");

QString textoStatus(const ISC_STATUS* status)
{
    QStringList linhas;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        linhas << QString::fromUtf8(buf);
    return linhas.join(QLatin1Char('\n'));
}

bool falhou(const ISC_STATUS* status)
{
    return status[0] == 1 && status[1] != 0;
}

// The engine inside this process cannot open a file that another program
// (a Firebird server, another copy of the program) holds.
bool abertoPorOutro(const ISC_STATUS* status, const QStringList& erros)
{
    for (const ISC_STATUS* s = status; s && status[0] == 1 && *s != isc_arg_end;) {
        if (s[0] == isc_arg_gds && s[1] == isc_already_opened)
            return true;
        s += s[0] == isc_arg_cstring ? 3 : 2;
    }
    for (const QString& e : erros)
        if (e.contains(QLatin1String("already opened with engine instance")))
            return true;
    return false;
}

[[noreturn]] void lancaAbertoPorOutro(const QString& banco)
{
    throw DbError(QStringLiteral("O banco de dados %1 está aberto em outro programa deste computador "
                                 "(outra cópia do programa ou o servidor Firebird).\n"
                                 "Backup e restauração de um banco de dados servido são feitos pelo servidor "
                                 "(veja o README, seção \"Several workstations\").")
                      .arg(banco),
                  isc_already_opened);
}

// The tool's failure, said first in the user's words when its disk had no
// room (the copy or the restored database is written whole or not at all).
QString textoDaFalha(const QStringList& linhas)
{
    const QString texto = linhas.join(QLatin1Char('\n'));
    if (texto.contains(QLatin1String("free disk space exhausted"), Qt::CaseInsensitive)
        || texto.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive))
        return QStringLiteral("Não há espaço no disco para gravar o arquivo (disco cheio).\n"
                              "Nada foi substituído; libere espaço no disco e repita a operação.\n")
            + texto;
    return texto;
}

[[noreturn]] void lancaStatus(const ISC_STATUS* status, const QStringList& erros = {})
{
    QStringList texto = erros;
    const QString s = textoStatus(status);
    if (!s.isEmpty() && !texto.contains(s))
        texto << s;
    throw DbError(textoDaFalha(texto), status[0] == 1 ? status[1] : 0);
}

// A line of the tool's output that reports a failure.
bool linhaDeErro(const QString& linha)
{
    return linha.contains(QLatin1String("ERROR:")) || linha.contains(QLatin1String("Exiting before completion"));
}

// Without a server the backup tool runs inside this process.  On a
// truncated backup file it asks on standard input for the next volume and
// would wait there for an Enter at a terminal.  During a run it reads an
// empty input instead, and the question ends the run at once.
class EntradaVazia {
public:
    EntradaVazia()
    {
        const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nulo < 0)
            return;
        salvo_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        ::dup2(nulo, 0);
        ::close(nulo);
    }
    ~EntradaVazia()
    {
        if (salvo_ >= 0) {
            ::dup2(salvo_, 0);
            ::close(salvo_);
        }
        std::clearerr(stdin);
    }
    EntradaVazia(const EntradaVazia&) = delete;
    EntradaVazia& operator=(const EntradaVazia&) = delete;

private:
    int salvo_ = -1;
};

void parametroCurto(QByteArray& spb, char tag, const QByteArray& valor)
{
    spb.append(tag);
    spb.append(char(qMin(valor.size(), 255)));
    spb.append(valor.left(255));
}

void parametroLongo(QByteArray& spb, char tag, const QByteArray& valor)
{
    spb.append(tag);
    spb.append(char(valor.size() & 0xFF));
    spb.append(char((valor.size() >> 8) & 0xFF));
    spb.append(valor);
}

void parametroInteiro(QByteArray& spb, char tag, unsigned valor)
{
    spb.append(tag);
    for (int i = 0; i < 4; ++i)
        spb.append(char((valor >> (8 * i)) & 0xFF));
}

// The file part of a database path ("localhost:/x/a.fdb" is "/x/a.fdb").
QString caminhoLocal(const QString& banco)
{
    static const QRegularExpression local(QStringLiteral("^(localhost|127\\.0\\.0\\.1):(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = local.match(banco);
    return m.hasMatch() ? m.captured(2) : banco;
}

// "host:/path" names a database of the server on host: its service manager
// is "host:service_mgr" and the path is the server's own.  A plain path is
// served by the engine inside this process.
struct Destino {
    QByteArray servico;
    QString caminho;
};
Destino destinoServico(const QString& banco)
{
    static const QRegularExpression remoto(QStringLiteral("^([^/\\\\:]{2,}):(.+)$"));
    const QRegularExpressionMatch m = remoto.match(banco);
    if (m.hasMatch())
        return {m.captured(1).toUtf8() + ":service_mgr", m.captured(2)};
    return {QByteArrayLiteral("service_mgr"), banco};
}

// A free name in `pasta` built on `modelo` (QTemporaryFile's XXXXXX), with no
// file left there: the server creates the file itself.
QString nomeTemporario(const QString& pasta, const QString& modelo)
{
    QTemporaryFile t(QDir(pasta).filePath(modelo));
    t.setAutoRemove(false);
    if (!t.open()) {
        const int e = errno;
        throw DbError(QStringLiteral("Não foi possível criar arquivo na pasta %1: %2").arg(pasta, gravacao::causa(e, pasta)));
    }
    const QString nome = t.fileName();
    t.close();
    QFile::remove(nome);
    return nome;
}

void criaPasta(const QString& arquivo)
{
    const QString pasta = QFileInfo(arquivo).absolutePath();
    if (!QDir().mkpath(pasta))
        throw DbError(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
}

void renomeia(const QString& de, const QString& para)
{
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0) {
        throw DbError(QStringLiteral("Não foi possível gravar %1: %2")
                          .arg(para, gravacao::causa(errno, QFileInfo(para).absolutePath())));
    }
}

// Other connections on database file `banco` (this process's own probe not
// counted).  A file another program holds locked counts as in use; a file
// that does not open for other reasons (damaged, not a database) has no
// connections and may be rebuilt.
int outrasConexoes(const QString& banco)
{
    Connection c;
    try {
        c.open(banco);
    } catch (const DbError& e) {
        if (e.isDatabaseInUse())
            throw DbError(e.message(), e.gdsCode(), e.sqlCode());
        return 0;
    }
    return queryValue(c, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
        .toInt();
}

} // namespace

ServicoBanco::ServicoBanco(const QString& usuario, const QString& senha) : usuario_(usuario), senha_(senha) {}

bool ServicoBanco::mesmoArquivo(const QString& a, const QString& b)
{
    const auto normal = [](const QString& caminho) {
        const QFileInfo fi(caminhoLocal(caminho));
        const QString canonico = fi.canonicalFilePath();
        return canonico.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonico;
    };
    return !a.isEmpty() && !b.isEmpty() && normal(a) == normal(b);
}

void ServicoBanco::backup(const QString& banco, const QString& arquivo, const Saida& saida)
{
    executa(isc_action_svc_backup, banco, arquivo, isc_spb_bkp_no_garbage_collect, saida);
}

void ServicoBanco::restore(const QString& arquivo, const QString& banco, bool substituir, const Saida& saida)
{
    executa(isc_action_svc_restore, banco, arquivo,
            (substituir ? isc_spb_res_replace : isc_spb_res_create) | isc_spb_res_use_all_space, saida);
}

void ServicoBanco::executa(int acao, const QString& banco, const QString& arquivo, unsigned opcoes,
                           const Saida& saida)
{
    linhas_.clear();
    QByteArray usuario = usuario_.toUtf8();
    QByteArray senha = senha_.toUtf8();
    if (!qEnvironmentVariableIsEmpty("ISC_USER"))
        usuario = qgetenv("ISC_USER");
    if (!qEnvironmentVariableIsEmpty("ISC_PASSWORD"))
        senha = qgetenv("ISC_PASSWORD");

    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    parametroCurto(spb, isc_spb_user_name, usuario);
    parametroCurto(spb, isc_spb_password, senha);

    const Destino destino = destinoServico(banco);
    try {
        prepareEmbeddedEngine();
    } catch (const DbError&) {
        if (destino.servico == "service_mgr")
            throw; // a server's service manager needs no lock folder here
    }
    EntradaVazia entrada;
    ISC_STATUS_ARRAY st;
    isc_svc_handle h = 0;
    if (isc_service_attach(st, 0, destino.servico.constData(), &h, static_cast<unsigned short>(spb.size()),
                           spb.constData())) {
        if (st[1] == isc_login)
            throw DbError(QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha.\n"
                                         "Confira o usuário e a senha do servidor desta estação (o arquivo Servidor.ini "
                                         "ao lado do arquivo de configuração, ou ISC_USER e ISC_PASSWORD) "
                                         "(veja o README)."),
                          isc_login);
        lancaStatus(st);
    }
    struct Desliga {
        isc_svc_handle& h;
        ~Desliga()
        {
            ISC_STATUS_ARRAY s;
            if (h)
                isc_service_detach(s, &h);
        }
    } desliga{h};

    QByteArray pedido;
    pedido.append(char(acao));
    parametroLongo(pedido, isc_spb_dbname, destino.caminho.toUtf8());
    parametroLongo(pedido, isc_spb_bkp_file, arquivo.toUtf8());
    pedido.append(char(isc_spb_verbose));
    parametroInteiro(pedido, isc_spb_options, opcoes);
    if (isc_service_start(st, &h, nullptr, static_cast<unsigned short>(pedido.size()), pedido.constData())) {
        if (abertoPorOutro(st, {}))
            lancaAbertoPorOutro(destino.caminho);
        lancaStatus(st);
    }

    // One line of output per call; an empty line is the end of the run.
    const char item = isc_info_svc_line;
    QByteArray resposta(16384, '\0');
    QStringList erros;
    for (;;) {
        if (isc_service_query(st, &h, nullptr, 0, nullptr, 1, &item, static_cast<unsigned short>(resposta.size()),
                              resposta.data())) {
            if (abertoPorOutro(st, erros))
                lancaAbertoPorOutro(destino.caminho);
            lancaStatus(st, erros);
        }
        const char* p = resposta.constData();
        if (*p != isc_info_svc_line)
            throw DbError(QStringLiteral("Resposta inesperada do serviço do banco de dados"));
        const int tamanho = int(isc_vax_integer(p + 1, 2));
        if (tamanho == 0)
            break;
        const QString texto = QString::fromUtf8(p + 3, tamanho);
        for (QString linha : texto.split(QLatin1Char('\n'))) {
            while (!linha.isEmpty() && linha.back().isSpace())
                linha.chop(1);
            linhas_ << linha;
            if (linhaDeErro(linha))
                erros << linha.trimmed();
            if (saida)
                saida(linha);
        }
    }
    if (abertoPorOutro(falhou(st) ? st : nullptr, erros))
        lancaAbertoPorOutro(destino.caminho);
    if (falhou(st))
        lancaStatus(st, erros);
    if (!erros.isEmpty())
        throw DbError(textoDaFalha(erros));
    const QString& fim = acao == isc_action_svc_backup ? kFimBackup : kFimRestore;
    bool concluiu = false;
    for (const QString& l : std::as_const(linhas_))
        concluiu = concluiu || l.contains(fim);
    if (!concluiu) {
        QString texto = QStringLiteral("O serviço do banco de dados terminou sem concluir o processo.");
        if (!linhas_.isEmpty())
            texto += QLatin1Char('\n') + linhas_.mid(qMax(0, int(linhas_.size()) - 3)).join(QLatin1Char('\n'));
        throw DbError(texto);
    }
}

bool ServicoBanco::bancoServido(const QString& banco)
{
    return destinoServico(banco).servico != "service_mgr";
}

void ServicoBanco::geraBackup(const QString& banco, const QString& arquivo, const Saida& saida)
{
    criaPasta(arquivo);
    const QFileInfo destino(arquivo);
    const QString temporario =
        nomeTemporario(destino.absolutePath(), QLatin1Char('.') + destino.fileName() + QStringLiteral(".XXXXXX"));
    try {
        backup(banco, temporario, saida);
        // the copy is kept as the database is: the same permissions, and
        // its group when this user may give it
        const QString local = caminhoLocal(banco);
        struct stat st {};
        if (!bancoServido(local) && ::stat(QFile::encodeName(local).constData(), &st) == 0) {
            if (::chown(QFile::encodeName(temporario).constData(), uid_t(-1), st.st_gid) != 0) {
                // another group than this user's own: the file stays in the user's group
            }
            ::chmod(QFile::encodeName(temporario).constData(), st.st_mode & 0777);
        }
        renomeia(temporario, arquivo);
    } catch (...) {
        QFile::remove(temporario);
        throw;
    }
}

ServicoBanco::Restauracao ServicoBanco::restauraBackup(const QString& arquivo, const QString& banco,
                                                       Connection* emUso, const Saida& saida,
                                                       const Conferencia& confere)
{
    Restauracao r;
    criaPasta(banco);
    const QString alvo = QFileInfo(banco).absoluteFilePath();
    const QString temporario = nomeTemporario(QFileInfo(alvo).absolutePath(), QStringLiteral(".restauracao_XXXXXX.fdb"));
    const auto reabre = [&r, emUso] {
        if (!r.conexaoFechada)
            return;
        try {
            emUso->open();
            r.conexaoReaberta = true;
        } catch (const DbError& e) {
            r.erroReabertura = e.message();
        }
    };
    try {
        restore(arquivo, temporario, false, saida);
        {
            // the new file must open, and be accepted, before it takes the
            // place of the old one
            Connection prova;
            prova.open(temporario);
            queryValue(prova, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS"));
            if (confere)
                r.aviso = confere(prova);
        }
        if (emUso && emUso->isOpen() && mesmoArquivo(emUso->database(), alvo)) {
            emUso->close();
            r.conexaoFechada = true;
        }
        struct stat antigo {};
        const bool existia = ::stat(QFile::encodeName(alvo).constData(), &antigo) == 0;
        if (existia) {
            const int outras = outrasConexoes(alvo);
            if (outras > 0)
                throw DbError(QStringLiteral("O banco de dados %1 está em uso por outra conexão (%2); "
                                             "feche-o nos outros terminais e repita a restauração.")
                                  .arg(alvo)
                                  .arg(outras));
            // the new file takes the old one's owner, group and permissions
            // (a file the server's user owns stays the server's); when they
            // cannot be given, the old file stays where it is
            const QByteArray novo = QFile::encodeName(temporario);
            struct stat feito {};
            ::stat(novo.constData(), &feito);
            if ((feito.st_uid != antigo.st_uid || feito.st_gid != antigo.st_gid)
                && ::chown(novo.constData(), antigo.st_uid, antigo.st_gid) != 0)
                throw DbError(QStringLiteral("O banco de dados %1 pertence a outro usuário ou grupo, que o "
                                             "arquivo restaurado não pode receber: ele não foi substituído.\n"
                                             "Restaure-o como o dono do arquivo, ou pelo servidor (veja o README, "
                                             "seção \"Several workstations\").")
                                  .arg(alvo));
            ::chmod(novo.constData(), antigo.st_mode & 07777);
        }
        renomeia(temporario, alvo);
    } catch (const DbError& e) {
        QFile::remove(temporario);
        reabre();
        if (r.conexaoFechada && !r.conexaoReaberta)
            throw DbError(e.message() + QStringLiteral("\nO banco de dados em uso não pôde ser reaberto: ")
                              + r.erroReabertura,
                          e.gdsCode(), e.sqlCode());
        throw;
    } catch (...) {
        QFile::remove(temporario);
        reabre();
        throw;
    }
    reabre();
    return r;
}
