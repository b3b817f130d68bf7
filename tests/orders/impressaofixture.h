#pragma once
// Shared fixture of the printout tests: a fresh database with the shop's
// configuration, a client and an order written by the test, a text print
// component set up as the order form's, and the records of the job caught
// when it closes.

#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "impressaoordem.h"
#include "recordbuffer.h"
#include "rotinas.h"
#include "testsupport.h"
#include "textprint.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

namespace fixture {

// Font codes of the records: 10 cpi, bold, bold italic, bold 12 cpi, 12 cpi;
// kBox marks a record of box letters.
constexpr int N = 16;
constexpr int NEG = 2;
constexpr int NEGIT = 3;
constexpr int NEGC12 = 34;
constexpr int C12 = 32;
constexpr int kBox = -1;

// One expected record.
struct Esp {
    int linha;
    int coluna;
    int fonte;
    QString texto;
};
using Tabela = std::vector<Esp>;

inline Tabela operator+(Tabela a, const Tabela& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline QString tracos(int n) { return QString(n, QLatin1Char('-')); }

// The records of a table on page `pagina`, as the buffer holds them.
inline QStringList registros(const Tabela& t, int pagina = 1)
{
    QStringList out;
    for (const Esp& e : t) {
        out << (e.fonte == kBox ? textprint::formatRecord(pagina, e.linha, e.coluna, 0, QLatin1Char('B'), e.texto)
                                : textprint::formatRecord(pagina, e.linha, e.coluna, e.fonte, QLatin1Char('T'), e.texto));
    }
    return out;
}

// The same list in buffer order.
inline QStringList ordenados(const QStringList& l)
{
    textprint::RecordBuffer b;
    b.assign(l);
    return b.records();
}

// Compares two record lists in buffer order and names what differs.
inline ::testing::AssertionResult mesmosRegistros(const QStringList& esperado, const QStringList& obtido)
{
    const QStringList e = ordenados(esperado), o = ordenados(obtido);
    if (e == o)
        return ::testing::AssertionSuccess();
    QStringList faltam = e, sobram = o;
    for (const QString& r : o)
        faltam.removeOne(r);
    for (const QString& r : e)
        sobram.removeOne(r);
    auto lista = [](const QStringList& l) {
        QString s;
        for (const QString& r : l)
            s += QStringLiteral("\n    [") + r + QLatin1Char(']');
        return s;
    };
    return ::testing::AssertionFailure() << "missing:" << lista(faltam).toStdString()
                                         << "\n  unexpected:" << lista(sobram).toStdString();
}

// Rows written by the tests.
inline void configura(int formulario, const QString& impPadrao = QStringLiteral("Epson"))
{
    execSql(Conexao(),
            "UPDATE CONFIGURACAO SET IMPPADRAO = :IMP, FORMULARIO = :FORM, NOMEMP = 'OFICINA BOA VISTA', "
            "NOMEFAN = 'BOA VISTA CONSERTOS', ENDEMP = 'RUA DAS FLORES, 123', BAIRROEMP = 'CENTRO', "
            "CIDADEEMP = 'CAMPINAS', UFEMP = 'SP', TEL01EMP = '(19)3232-1010', TEL02EMP = '(19)3232-2020', "
            "MENSAGEM01 = 'Garantia de 90 dias.', MENSAGEM02 = 'Obrigado pela preferencia', "
            "MENSAGEM03 = 'Retire em ate 90 dias', MENSAGEM04 = 'www.boavista.com.br'",
            {{"IMP", impPadrao}, {"FORM", formulario}});
}

inline void insereCliente()
{
    execSql(Conexao(),
            "INSERT INTO CLIENTE (CLIENTE, NOMECLI, TELEFONE01CLI, ENDERECOCLI, BAIRROCLI, CNPJCPFCLI, CEPCLI, "
            "CIDADECLI) VALUES (7, 'JOSÉ DA SILVA', '(19)9999-1234', 'AV BRASIL, 500', 'JARDIM IPÊ', "
            "'123.456.789-09', '13.010-000', 'CAMPINAS')");
}

inline void insereOrdem(int ordem = 123, const QVariant& cliente = 7)
{
    execSql(Conexao(),
            "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, APARELHO, MODELO, MARCA, SERIE, TECNICO, NS, STATUS, "
            "SSN, DATAVENDA, COLMEIA, EMITENTENF, NNFISCAL, PROBLEMA, SOLUCAO, OBSERVA, VALOR_ORCA, COMBUSTIVEL, "
            "KM, TIP_COMB, ANO_VEICULO, OBSERVA02, OBSERVA03, OBSERVA04, OBSERVA05) VALUES (:ORD, :CLI, "
            "'2024-03-04', 'TELEVISOR', 'TV-42', 'PHILCO', 'SR123', 'CARLOS', 'NS999', 'ABERTO', 'SSN55', "
            "'2023-12-20', 15, 'LOJA X', 1234, 'NAO LIGA', 'TROCAR FONTE', 'SEM CONTROLE', 150.00, '1/2', 45000, "
            "'FLEX', 2015, 'Trocar a fonte de alimentação', 'Revisar placa principal', NULL, 'Teste final')",
            {{"ORD", ordem}, {"CLI", cliente}});
}

inline void insereAnexo(int ordem = 123)
{
    // Only "X" is a yes: "x", "S", "N" and null print "Não".
    execSql(Conexao(),
            "INSERT INTO ORDEM_ANEXO (ORDEM, ACE001, ACE002, ACE003, ACE004, ACE005, FER001, FER002, FER003, "
            "FER004, FER005, LAT001, LAT002, LAT003, LAT004, OUTROS_01, OUTROS_02) VALUES (:ORD, 'X', 'x', 'S', "
            "'N', NULL, 'X', 'X', 'N', 'X', NULL, 'X', 'N', 'X', 'X', 'RISCO PORTA', 'BANCO RASGADO')",
            {{"ORD", ordem}});
}

inline void insereItem(int ordem, const QString& codigo, const QString& descricao, qint64 quantidade,
                       qint64 unitarioCentavos)
{
    execSql(Conexao(),
            "INSERT INTO ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
            "VALUES (:ORD, :COD, :DESCR, :QTD, :UNI, :TOT)",
            {{"ORD", ordem},
             {"COD", codigo},
             {"DESCR", descricao},
             {"QTD", QVariant::fromValue(Decimal::fromCents(quantidade * 100))},
             {"UNI", QVariant::fromValue(Decimal::fromCents(unitarioCentavos))},
             {"TOT", QVariant::fromValue(Decimal::fromCents(quantidade * unitarioCentavos))}});
}

class ImpressaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Conexao().open(testsupport::freshDatabase(dir));
        dlg::setScripted(true);
        dlg::resetScript();
        Usuario = QStringLiteral("MARIA");
        FixaRelogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        ConfiguraTextPrintOrdem(tp);
        tp.PortaComunicacao = dir.file(QStringLiteral("lpt1.prn"));
        tp.OnErro = [this](TTextPrint*, const QString& m) { erros << m; };
        // The preview opens on the finished job: keep its records.
        tp.OnPreview = [this](TTextPrint*) {
            ++previews;
            capturados = TTextPrint::Registros().records();
        };
    }
    void TearDown() override
    {
        if (TTextPrint::JobAberto()) {
            TTextPrint t;
            t.OnErro = [](TTextPrint*, const QString&) {};
            t.Abortar();
        }
        dlg::resetScript();
        dlg::setScripted(false);
        FixaRelogio(QDateTime());
        Usuario.clear();
        Conexao().close();
    }

    // Records of page `pagina` among the captured ones.
    QStringList pagina(int p) const
    {
        QStringList out;
        const QString prefixo = QStringLiteral("%1").arg(p, 4, 10, QLatin1Char('0'));
        for (const QString& r : capturados) {
            if (r.startsWith(prefixo))
                out << r;
        }
        return out;
    }
    static QByteArray le(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::ScratchDir dir;
    TTextPrint tp;
    QStringList erros;
    QStringList capturados;
    int previews = 0;
};

} // namespace fixture
