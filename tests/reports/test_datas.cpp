// Dates typed at the counter, in every kind of date field of the program:
// a day stored (a cash movement's, a free receipt's, a client's birth
// date) and the start of every kind of period (the cash movement search,
// the audit log viewer, the cash report, the order reports).  Each text is
// typed key by key into the focused field, as a user types it.

#include "cliente.h"
#include "conacesso.h"
#include "dataset.h"
#include "gerrelos.h"
#include "pesqmovcaixa.h"
#include "reciboavulso.h"
#include "regmovcaixa.h"
#include "relatorioteste.h"
#include "relcaixa.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// The field named `nome` of `f` typed over with `texto`.
QWidget* digita(QWidget* f, const char* nome, const QString& texto)
{
    auto* campo = f->findChild<QWidget*>(QString::fromLatin1(nome));
    EXPECT_NE(campo, nullptr) << nome;
    if (!campo)
        return nullptr;
    // reached with Tab, unless the form put the focus there already: then
    // typed as the form left it
    if (!campo->hasFocus())
        campo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(campo, texto);
    return campo;
}

void clica(QWidget* f, const char* nome)
{
    auto* b = f->findChild<QAbstractButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
}

QString textoDe(QWidget* campo)
{
    if (auto* e = qobject_cast<QLineEdit*>(campo))
        return e->text();
    return campo ? campo->property("text").toString() : QString();
}

// Today is 05/03/2024.  A date either is read as the day typed, or is
// refused with the message of its form (never taken for another day); the
// field keeps what was typed, selected for retyping, and nothing is stored,
// searched or printed.
struct Caso {
    const char* digitado;
    const char* mostrado; // what the field shows once typed
    QDate data;           // the day read (invalid: refused)
};
const Caso kCasos[] = {
    {"01/02/2024", "01/02/2024", QDate(2024, 2, 1)},
    {"01022024", "01/02/2024", QDate(2024, 2, 1)},
    {"010224", "01/02/24", QDate(2024, 2, 1)},         // two-digit year: the nearest
    {"311299", "31/12/99", QDate(1999, 12, 31)},       // 1999, not 2099
    {" 01/02/2024 ", "01/02/2024", QDate(2024, 2, 1)}, // pasted with blanks
    {"29/02/2024", "29/02/2024", QDate(2024, 2, 29)},
    {"29/02/2023", "29/02/2023", QDate()},
    {"31/02/2024", "31/02/2024", QDate()},
    {"00/00/0000", "00/00/0000", QDate()},
    {"00/03/2024", "00/03/2024", QDate()},
    {"13/13/2024", "13/13/2024", QDate()},
    {"05/03/1924", "05/03/1924", QDate(1924, 3, 5)}, // a hundred years
    {"01/01/0001", "01/01/0001", QDate(1, 1, 1)},    // the first day the database keeps
    {"06/03/2024", "06/03/2024", QDate(2024, 3, 6)}, // tomorrow: a period after its end
    {"31/12/9999", "31/12/9999", QDate(9999, 12, 31)},
    {"0102", "01/02", QDate()},
    {"abc", "", QDate()},
    {"  /  /    ", "", QDate()},
};

// What a field does with a text of the table.
struct Campo {
    const char* nome;
    QWidget* form;
    const char* campo;
    std::function<void()> prepara;                // before typing
    std::function<void()> confirma;               // after typing
    std::function<QString(const Caso&)> mensagem; // refused: its message
    std::function<void(const Caso&)> confere;     // taken: what was stored, searched or printed
    std::function<void()> desfaz;                 // after a refusal
};

struct Datas : RelatorioTeste {
    // A period's start that is no date, or after its end (today).
    static std::function<QString(const Caso&)> periodo(const char* invertido)
    {
        return [invertido](const Caso& c) -> QString {
            if (!c.data.isValid())
                return QStringLiteral("A Data Inicial está Inválida!!!");
            if (c.data > hoje())
                return QString::fromUtf8(invertido);
            return {};
        };
    }
    // A day to store: no date typed is refused when it is required.
    static std::function<QString(const Caso&)> dia(const char* coluna, const char* vazio)
    {
        return [coluna, vazio](const Caso& c) -> QString {
            if (c.data.isValid() || (!*c.mostrado && !*vazio))
                return {};
            return *c.mostrado ? QStringLiteral("'%1' não é um valor válido para o campo %2")
                                     .arg(QString::fromLatin1(c.mostrado), QString::fromLatin1(coluna))
                               : QString::fromUtf8(vazio);
        };
    }
    // A birth date: a day that is no date, a day to come or one before 1900
    // is refused.
    static QString nascimento(const Caso& c)
    {
        if (!*c.mostrado)
            return {};
        if (!c.data.isValid())
            return QStringLiteral("'%1' não é um valor válido para o campo DATANASCIMENTO")
                .arg(QString::fromLatin1(c.mostrado));
        if (c.data > hoje())
            return QStringLiteral("Data de Nascimento não pode ser posterior a hoje");
        if (c.data < QDate(1900, 1, 1))
            return QStringLiteral("Data de Nascimento não pode ser anterior a 01/01/1900");
        return {};
    }
    // The rows of the periods' lists: one on 28/02/2023, one on 01/02/2024.
    static int linhasDesde(const QDate& d) { return d <= QDate(2023, 2, 28) ? 2 : d <= QDate(2024, 2, 1) ? 1 : 0; }
};

TEST_F(Datas, EveryDateFieldReadsWhatIsTyped)
{
    for (const QDate& d : {QDate(2023, 2, 28), QDate(2024, 2, 1)}) {
        sql("INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
            "VALUES (:D, '08:00', 1, 1, 'ANA', 'R', 10, 'MOV', 'DINHEIRO')",
            {{"D", d}});
        sql("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, TERMINAL, DATA, HORA, USUARIO) "
            "VALUES (1, 'INC', 'Cliente', 1, :D, '08:00', 'ANA')",
            {{"D", d}});
        cliente(d.year(), QStringLiteral("CLIENTE %1").arg(d.year()));
        ordem(d.year(), d.year(), d);
    }
    // this terminal's register, open since this morning
    sql("UPDATE CAIXA SET DATA_INICIAL = :D, DATA_FINAL = NULL WHERE TERMINAL = 1", {{"D", hoje()}});

    TFrmPesqMovCaixa pesquisa;
    TFrmConAcesso log(nullptr);
    TFrmGerRelCaixa relCaixa(nullptr);
    TFrmGerRelOS relOrdens(nullptr);
    TFrmRegMovCaixa caixa;
    TFrmReciboAvulso recibo;
    TFrmCliente clienteForm(nullptr);
    int minuto = 0;
    qsizetype execucoesAntes = 0;
    const auto lista = [](DataSet* ds, const Caso& c) {
        ASSERT_TRUE(ds->isOpen());
        ds->fetchAll();
        EXPECT_EQ(ds->recordCount(), linhasDesde(c.data));
    };
    // the report's period: as typed (the order reports) or as the date read
    const auto relatorio = [&](bool comoDigitado) {
        return [&, comoDigitado](const Caso& c) {
            ASSERT_EQ(execucoes.size(), execucoesAntes + 1);
            const QString inicio = comoDigitado ? QString::fromLatin1(c.mostrado)
                                                : c.data.toString(QStringLiteral("dd/MM/yyyy"));
            EXPECT_TRUE(linhas().contains(QStringLiteral("Período %1 a 05/03/2024").arg(inicio)))
                << linhas().join('\n').toStdString();
        };
    };
    const auto nadaImpresso = [&] { EXPECT_EQ(execucoes.size(), execucoesAntes); };

    const Campo campos[] = {
        {"cash movement search", &pesquisa, "DtaIni", [&] { pesquisa.movimentos()->close(); },
         [&] {
             digita(&pesquisa, "DtaFim", QStringLiteral("05032024"));
             clica(&pesquisa, "btPesquisa");
         },
         periodo("Data Inicial > Data Final ! ! ! !"), [&](const Caso& c) { lista(pesquisa.movimentos(), c); },
         [&] { EXPECT_FALSE(pesquisa.movimentos()->isOpen()); }},
        {"audit log", &log, "DtaIni", [&] { log.dataSet()->close(); },
         [&] {
             digita(&log, "DtaFim", QStringLiteral("05032024"));
             clica(&log, "btPesquisa");
         },
         periodo("Data Inicial > Data Final ! ! ! !"), [&](const Caso& c) { lista(log.dataSet(), c); },
         [&] { EXPECT_FALSE(log.dataSet()->isOpen()); }},
        {"cash report", &relCaixa, "DtaIni", [&] { execucoesAntes = execucoes.size(); },
         [&] {
             digita(&relCaixa, "DtaFim", QStringLiteral("05032024"));
             QTest::mouseClick(relCaixa.SbVisualiza, Qt::LeftButton);
         },
         periodo("Data Inicial > Data Final ! ! ! !"), relatorio(false), nadaImpresso},
        {"order report", &relOrdens, "EdInicial", [&] { execucoesAntes = execucoes.size(); },
         [&] {
             digita(&relOrdens, "EdFinal", QStringLiteral("05032024"));
             QTest::mouseClick(relOrdens.SbVisualiza, Qt::LeftButton);
         },
         periodo("A Data Final está menor que a Data Inicial!!!"), relatorio(true), nadaImpresso},
        {"cash movement day", &caixa, "dtDataMov",
         [&] {
             FixaRelogio(QDateTime(hoje(), QTime(9, ++minuto))); // each movement its own time
             clica(&caixa, "BtnIncluir");
         },
         [&] {
             digita(&caixa, "edValor", QStringLiteral("10,00"));
             digita(&caixa, "edHistorico", QStringLiteral("CONFERENCIA"));
             clica(&caixa, "BtnSalvar");
         },
         dia("DATA_MOV", "Campo Data Movimento está vazio"),
         [&](const Caso& c) {
             EXPECT_EQ(valor("SELECT DATA_MOV FROM MOV_CAIXA WHERE HORA = :H", {{"H", QTime(9, minuto)}}).toDate(),
                       c.data);
         },
         [&] { clica(&caixa, "BtnCancelar"); }},
        {"free receipt", &recibo, "dtDataMov",
         [&] {
             execucoesAntes = execucoes.size();
             digita(&recibo, "edCliente", QStringLiteral("ANA"));
             digita(&recibo, "edValor", QStringLiteral("10,00"));
             digita(&recibo, "edHistorico", QStringLiteral("CONSERTO"));
         },
         [&] { QTest::mouseClick(recibo.SbVisualiza, Qt::LeftButton); },
         dia("DATA", "Campo Data está vazio"),
         [&](const Caso& c) {
             ASSERT_EQ(execucoes.size(), execucoesAntes + 1);
             EXPECT_EQ(valor("SELECT DATA FROM RECIBO WHERE CODIGO = (SELECT MAX(CODIGO) FROM RECIBO)").toDate(),
                       c.data);
         },
         nadaImpresso},
        {"client birth date", &clienteForm, "EdNascimento",
         [&] {
             // the client whose birth date is typed, stored without one
             if (valor("SELECT COUNT(*) FROM CLIENTE WHERE CLIENTE = 1").toInt() == 0) {
                 clica(&clienteForm, "BtnIncluir");
                 digita(&clienteForm, "EdNomCli", QStringLiteral("MARIA DA SILVA"));
                 digita(&clienteForm, "EdEndereco", QStringLiteral("RUA A, 10"));
                 digita(&clienteForm, "EdCidade", QStringLiteral("SANTOS"));
                 clienteForm.findChild<QComboBox*>("CbPessoa")->setCurrentText("FISICA");
                 digita(&clienteForm, "EdCPF", QStringLiteral("11144477735"));
                 digita(&clienteForm, "EdTel3", QStringLiteral("1399990000"));
                 clica(&clienteForm, "BtnSalvar");
                 ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
                 dlg::resetScript();
             }
             clica(&clienteForm, "BtnAlterar");
         },
         [&] { clica(&clienteForm, "BtnSalvar"); }, nascimento,
         [&](const Caso& c) {
             const QVariant v = valor("SELECT DATANASCIMENTO FROM CLIENTE WHERE NOMECLI = 'MARIA DA SILVA'");
             if (*c.mostrado) {
                 EXPECT_EQ(v.toDate(), c.data);
             } else {
                 EXPECT_TRUE(v.isNull()) << v.toString().toStdString(); // optional: no date stored
             }
         },
         [&] { clica(&clienteForm, "BtnCancelar"); }},
    };
    for (const Campo& f : campos) {
        f.form->show();
        QApplication::setActiveWindow(f.form);
        for (const Caso& c : kCasos) {
            SCOPED_TRACE(std::string(f.nome) + " " + c.digitado);
            dlg::resetScript();
            QApplication::setActiveWindow(f.form); // again after a report's preview
            f.prepara();
            QWidget* campo = digita(f.form, f.campo, QString::fromLatin1(c.digitado));
            EXPECT_EQ(textoDe(campo), QString::fromLatin1(c.mostrado));
            const int movimentos = valor("SELECT COUNT(*) FROM MOV_CAIXA").toInt();
            const int recibos = valor("SELECT COUNT(*) FROM RECIBO").toInt();
            f.confirma();
            const QString esperada = f.mensagem(c);
            if (esperada.isEmpty()) {
                EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
                f.confere(c);
                continue;
            }
            EXPECT_EQ(textosMensagens(), QStringList{esperada});
            // nothing stored
            EXPECT_EQ(valor("SELECT COUNT(*) FROM MOV_CAIXA").toInt(), movimentos);
            EXPECT_EQ(valor("SELECT COUNT(*) FROM RECIBO").toInt(), recibos);
            // back to the field, what was typed selected for retyping
            EXPECT_EQ(QApplication::focusWidget(), campo);
            EXPECT_EQ(textoDe(campo), QString::fromLatin1(c.mostrado));
            if (auto* e = qobject_cast<QLineEdit*>(campo); e && !e->text().isEmpty()) {
                EXPECT_EQ(e->selectedText(), e->text());
            }
            f.desfaz();
        }
        f.form->hide();
    }
}

// The calendar of a date field (Alt+Down) picks a day with the arrows and
// Enter, and the day chosen is the field's date.
TEST_F(Datas, TheCalendarPicksADay)
{
    TFrmGerRelCaixa f(nullptr);
    f.show();
    QApplication::setActiveWindow(&f);
    QWidget* inicio = digita(&f, "DtaIni", QStringLiteral("10022024"));
    QTest::keyClick(inicio, Qt::Key_Down, Qt::AltModifier);
    auto* calendario = inicio->findChild<QCalendarWidget*>("CalendarioData");
    ASSERT_NE(calendario, nullptr);
    EXPECT_EQ(calendario->selectedDate(), QDate(2024, 2, 10)); // opens on the date typed
    QWidget* dias = calendario->focusWidget() ? calendario->focusWidget() : calendario;
    QTest::keyClick(dias, Qt::Key_Down);  // a week later
    QTest::keyClick(dias, Qt::Key_Right); // and a day
    QTest::keyClick(dias, Qt::Key_Return);
    EXPECT_EQ(textoDe(inicio), "18/02/2024");
    QTest::mouseClick(f.SbVisualiza, Qt::LeftButton);
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_TRUE(linhas().contains("Período 18/02/2024 a 05/03/2024")) << linhas().join('\n').toStdString();
}

} // namespace
