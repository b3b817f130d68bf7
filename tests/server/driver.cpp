// A workstation in a separate process, for the tests that run several of
// them at once against one database:
//
//   os_server_driver DATABASE TERMINAL [--go FILE] COMMAND ARGS...
//
// DATABASE is "localhost:/path" (server) or a file (embedded); TERMINAL the
// workstation's number.  With --go the command waits (at most 20 s) until
// FILE exists, so that several processes start their work together.  Each
// command prints its results on standard output, one per line, and exits 0
// when it did its work.
//
//   ordens N             includes N orders (number reserved from ORDEM_CONT
//                        as the order form does, then the row saved); prints
//                        each number
//   tecnicos N           N technicians, each on the code CodigoRede reserves
//                        for this terminal, the reservation released after
//                        saving; prints each code
//   gerador NOME N       N codes from generator NOME as the client, device
//                        type and free receipt forms take them; prints each
//   fecha ORDEM...       closes the orders through the closing rules; prints
//                        "ORDEM gravado|fechada|<other result>"
//   caixa N CENTAVOS     opens this terminal's register today, enters N
//                        receipts of CENTAVOS each, closes it; prints the
//                        receipts it wrote and their sum in cents
//   backup FILE          backup of DATABASE into FILE (a path of the server)
//   restore FILE TARGET  restores FILE into TARGET (a path of the server)
//   segura SEGUNDOS      keeps DATABASE open, prints "aberto", sleeps
//   estacao INI          start-up from settings file INI, the login of the
//                        first manager typed in the login form, one order
//                        saved; prints "ok ORDER"

#include "aplicacao.h"
#include "bancoini.h"
#include "caixaregras.h"
#include "codigorede.h"
#include "database.h"
#include "dbxautoinc.h"
#include "dialogs.h"
#include "fbservices.h"
#include "login.h"
#include "principal.h"
#include "regrasfechamento.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {

void linha(const QString& s)
{
    std::printf("%s\n", qPrintable(s));
    std::fflush(stdout);
}

// The row the order form saves for a new order (number already reserved).
void gravaOrdem(Connection& conn, int numero)
{
    execSql(conn,
            QStringLiteral("INSERT INTO ORDEM (ORDEM, DATAENTRADA, CONCLUIDO, VALORTOT) "
                           "VALUES (:ORDEM, :HOJE, 'NAO', 0)"),
            {{QStringLiteral("ORDEM"), numero}, {QStringLiteral("HOJE"), QDate::currentDate()}});
}

int ordens(int n)
{
    for (int i = 0; i < n; ++i) {
        const int numero = ReservaNumeroOrdem(Conexao());
        gravaOrdem(Conexao(), numero);
        linha(QString::number(numero));
    }
    return 0;
}

int tecnicos(int terminal, int n)
{
    for (int i = 0; i < n; ++i) {
        const int codigo = CodigoRede(Conexao(), terminal, 3);
        Transaction tr(Conexao());
        execSql(Conexao(), QStringLiteral("INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)"),
                {{QStringLiteral("C"), codigo}, {QStringLiteral("N"), QStringLiteral("TEC %1-%2").arg(terminal).arg(i)}},
                &tr);
        LiberaCodigoRede(Conexao(), terminal, 3, &tr);
        tr.commit();
        linha(QString::number(codigo));
    }
    return 0;
}

int fecha(int terminal, const QStringList& ordensTexto)
{
    for (const QString& t : ordensTexto) {
        const int ordem = t.toInt();
        Recebimento r;
        r.terminal = terminal;
        r.usuario = QStringLiteral("TESTE");
        r.quando = QDateTime::currentDateTime();
        r.forma = QStringLiteral("DINHEIRO");
        const FechamentoOS::Resultado res = FechamentoOS::fecha(ordem, 0, 0, r);
        QString nome;
        switch (res) {
        case FechamentoOS::Resultado::Gravado: nome = QStringLiteral("gravado"); break;
        case FechamentoOS::Resultado::OrdemFechada: nome = QStringLiteral("fechada"); break;
        default: nome = QStringLiteral("outro"); break;
        }
        linha(QStringLiteral("%1 %2").arg(ordem).arg(nome));
    }
    return 0;
}

int caixa(int terminal, int n, qint64 centavos)
{
    CaixaRegras regras(terminal);
    const QDate hoje = QDate::currentDate();
    regras.abre(hoje);
    const std::optional<RegistroCaixa> reg = regras.registro();
    if (!reg) {
        linha(QStringLiteral("sem caixa"));
        return 1;
    }
    qint64 soma = 0;
    for (int i = 0; i < n; ++i) {
        MovimentoCaixa m;
        m.data = hoje;
        m.hora = QTime(0, 0).addSecs(i + 1);
        m.caixa = reg->caixa;
        m.terminal = terminal;
        m.usuario = QStringLiteral("TESTE");
        m.tipo = QStringLiteral("R");
        m.valor = centavos;
        m.historico = QStringLiteral("RECEBIMENTO %1").arg(i + 1);
        m.forma = QStringLiteral("DINHEIRO");
        regras.gravaMovimento(m, QStringLiteral("INC"));
        soma += centavos;
    }
    regras.fecha(hoje);
    linha(QStringLiteral("%1 %2").arg(n).arg(soma));
    return 0;
}

// The login form typed into as a user does: the first manager's name and
// password, each confirmed with Enter.
void digitaLogin(QDialog* d)
{
    QApplication::setActiveWindow(d);
    auto* usuario = d->findChild<QLineEdit*>(QStringLiteral("EdUsuario"));
    auto* senha = d->findChild<QLineEdit*>(QStringLiteral("EdSenha"));
    usuario->setFocus();
    QTest::keyClicks(usuario, QString::fromLatin1(kUsuarioInicial));
    QTest::keyClick(usuario, Qt::Key_Return);
    QTest::keyClicks(senha, QString::fromLatin1(kSenhaInicial));
    QTest::keyClick(senha, Qt::Key_Return);
}

int estacao(const QString& ini)
{
    qputenv("ORDEMSERVICO_INI", QFile::encodeName(ini));
    dlg::setScripted(true);
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    dlg::queueModal(digitaLogin);
    TFrmPrincipal principal;
    principal.FormCreate();
    principal.show(); // the login runs at the first showing
    if (Aplicacao::Encerrado() || principal.textoPainel(0).isEmpty()) {
        linha(QStringLiteral("login recusado"));
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            linha(m.text);
        return 1;
    }
    const int numero = ReservaNumeroOrdem(Conexao());
    gravaOrdem(Conexao(), numero);
    const int gravada =
        queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM ORDEM WHERE ORDEM = :O"), {{QStringLiteral("O"), numero}})
            .toInt();
    linha(QStringLiteral("%1 %2").arg(gravada == 1 ? QStringLiteral("ok") : QStringLiteral("perdida")).arg(numero));
    principal.Sair();
    return gravada == 1 ? 0 : 1;
}

bool espera(const QString& arquivo)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(arquivo)) {
        if (t.elapsed() > 20000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacao app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: os_server_driver DATABASE TERMINAL [--go FILE] COMMAND ARGS...\n");
        return 2;
    }
    const QString banco = args.takeFirst();
    const int terminal = args.takeFirst().toInt();
    Terminal = QString::number(terminal);
    Usuario = QStringLiteral("TESTE");
    if (args.first() == QLatin1String("--go") && args.size() >= 3) {
        args.removeFirst();
        if (!espera(args.takeFirst())) {
            std::fprintf(stderr, "no start signal\n");
            return 3;
        }
    }
    const QString comando = args.takeFirst();
    try {
        if (comando == QLatin1String("estacao"))
            return estacao(args.value(0));
        if (comando == QLatin1String("backup") || comando == QLatin1String("restore")) {
            ServicoBanco servico;
            if (comando == QLatin1String("backup"))
                servico.backup(banco, args.value(0));
            else
                servico.restore(args.value(0), args.value(1), true);
            linha(QStringLiteral("ok"));
            return 0;
        }
        Conexao().open(banco);
        if (comando == QLatin1String("ordens"))
            return ordens(args.value(0).toInt());
        if (comando == QLatin1String("tecnicos"))
            return tecnicos(terminal, args.value(0).toInt());
        if (comando == QLatin1String("gerador")) {
            for (int i = 0; i < args.value(1).toInt(); ++i)
                linha(QString::number(TDBXAutoInc::GeraCodigo(args.value(0), Conexao())));
            return 0;
        }
        if (comando == QLatin1String("fecha"))
            return fecha(terminal, args);
        if (comando == QLatin1String("caixa"))
            return caixa(terminal, args.value(0).toInt(), args.value(1).toLongLong());
        if (comando == QLatin1String("segura")) {
            linha(QStringLiteral("aberto"));
            QThread::sleep(qBound(1, args.value(0).toInt(), 60));
            return 0;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "unknown command %s\n", qPrintable(comando));
    return 2;
}
