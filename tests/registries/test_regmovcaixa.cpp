/*
 * Drives the cash-movement form TFrmRegMovCaixa as a clerk would, through widgets found by object
 * name, and checks both the messages it shows and the rows it writes. Each test pins the clock
 * with agora, seeds the register's CAIXA row with registro(start, end) and movements with
 * movimento, then shows the form. Questions are asked during show(), so any answer must be queued
 * with dlg::queueAnswer before show() or before the click that asks. Results are read back from
 * dlg::shownMessages and from SQL on Conexao(). The fixture FormCaixa only adds lookup and typing
 * helpers on top of CaixaTeste.
 */
#include "caixateste.h"
#include "campodata.h"
#include "dataset.h"
#include "formscadastros.h"
#include "pesqmovcaixa.h"
#include "regmovcaixa.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

struct FormCaixa : CaixaTeste {
    template <typename T = QPushButton>
    static T* w(QWidget* f, const char* nome)
    {
        // A missing widget records a failure naming it but does not stop the test, and the null
        // pointer is returned anyway.
        T* x = f->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(x, nullptr) << nome;
        return x;
    }
    static bool ativo(QWidget* f, const char* nome) { return w<QWidget>(f, nome)->isEnabled(); }
    // Texts of every message shown since the last dlg::resetScript, in order, so a test can
    // compare the whole sequence of questions at once.
    static QStringList textos()
    {
        QStringList out;
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            out << m.text;
        return out;
    }
    // The form shown, active, on day 10 with the register open since then.
    static void abreNoDia10(TFrmRegMovCaixa& f)
    {
        agora(10, 9);
        registro(dia(10), {});
        f.show();
        // Later checks read QApplication::focusWidget, which only follows key and mouse input
        // inside the active window.
        QApplication::setActiveWindow(&f);
        f.activateWindow();
    }
    // Enters one movement through the form's buttons.
    static void digita(QWidget* f, const QString& valor, const QString& historico, bool pagamento = false,
                       const QString& forma = QString())
    {
        w(f, "BtnIncluir")->click();
        w<QLineEdit>(f, "edValor")->setText(valor);
        w<QLineEdit>(f, "edHistorico")->setText(historico);
        w<QRadioButton>(f, pagamento ? "rbPagamento" : "rbRecebimento")->setChecked(true);
        auto* cb = w<QComboBox>(f, "cbForma");
        // An empty or unknown payment form makes findText return -1, which leaves the combo with
        // no selection.
        cb->setCurrentIndex(cb->findText(forma));
        w(f, "BtnSalvar")->click();
    }
};

} // namespace

TEST_F(FormCaixa, FirstShowClosesAndOpensTheRegister)
{
    // The register is not seeded here, yet showing the form asks first to close it and then to
    // open it; the two Yes answers queued below are consumed in that order.
    agora(10, 8);
    TFrmRegMovCaixa f;
    EXPECT_EQ(f.windowTitle(), "Registra Movimento Caixa");
    EXPECT_EQ(w(&f, "BtnFecharCxa")->text(), "Fechar Caixa");
    EXPECT_FALSE(ativo(&f, "edValor")); // fields only while entering
    dlg::queueAnswer(dlg::IDYES);
    dlg::queueAnswer(dlg::IDYES);
    f.show();
    ASSERT_EQ(dlg::shownMessages().size(), 2);
    EXPECT_EQ(dlg::shownMessages()[0].text, "Caixa Ainda Não Foi Fechado, Deseja Fechar Caixa ? ");
    EXPECT_EQ(dlg::shownMessages()[0].caption, "Fechar de Caixa");
    EXPECT_EQ(dlg::shownMessages()[0].flags, 36);
    EXPECT_EQ(dlg::shownMessages()[1].text, "Deseja Abrir Caixa ? ");
    EXPECT_EQ(dlg::shownMessages()[1].caption, "Abertura de Caixa");
    EXPECT_EQ(Resposta, 6);
    // Opening stamps today, day 10, as the start date and sets the status to "A".
    EXPECT_EQ(queryValue(Conexao(), "SELECT DATA_INICIAL FROM CAIXA WHERE TERMINAL = 1").toDate(), dia(10));
    EXPECT_EQ(queryValue(Conexao(), "SELECT STATUS FROM CAIXA WHERE TERMINAL = 1").toString(), "A");
    EXPECT_TRUE(ativo(&f, "BtnIncluir"));
    EXPECT_TRUE(ativo(&f, "BtnExcluir"));
    EXPECT_TRUE(ativo(&f, "BtnPesquisa"));
}

TEST_F(FormCaixa, AnswersNoLeaveNothingToEnter)
{
    // left open: No to the closing
    agora(10, 8);
    registro(dia(9), {});
    {
        TFrmRegMovCaixa f;
        f.show();
        EXPECT_EQ(textos(), QStringList{"Caixa Ainda Não Foi Fechado, Deseja Fechar Caixa ? "});
        EXPECT_FALSE(ativo(&f, "BtnIncluir"));
        EXPECT_FALSE(ativo(&f, "BtnExcluir"));
        // Declining the closing leaves the end date null.
        EXPECT_FALSE(queryValue(Conexao(), "SELECT DATA_FINAL FROM CAIXA").isValid());
    }
    // closed on an earlier day: No to the opening
    dlg::resetScript();
    // A register closed on day 9 gets only the opening question on day 10; declining keeps day 9
    // as its start.
    registro(dia(9), dia(9));
    TFrmRegMovCaixa f;
    f.show();
    EXPECT_EQ(textos(), QStringList{"Deseja Abrir Caixa ? "});
    EXPECT_FALSE(ativo(&f, "BtnIncluir"));
    EXPECT_EQ(queryValue(Conexao(), "SELECT DATA_INICIAL FROM CAIXA").toDate(), dia(9));
}

TEST_F(FormCaixa, EnteringMovements)
{
    agora(10, 9);
    registro(dia(10), {});
    TFrmRegMovCaixa f;
    f.show();
    EXPECT_TRUE(dlg::shownMessages().isEmpty()); // open today: nothing asked

    // the checks, in order; the movement stays on screen
    digita(&f, "", "");
    EXPECT_EQ(dlg::lastMessage().text, "Campo Valor está vazio");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_TRUE(ativo(&f, "BtnSalvar"));
    // Dot for thousands and comma for decimals: "1.234,56" is stored as 123456 cents (see VALOR
    // below).
    w<QLineEdit>(&f, "edValor")->setText("1.234,56");
    w(&f, "BtnSalvar")->click();
    EXPECT_EQ(dlg::lastMessage().text, "Campo Histórico está vazio");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 0);

    w<QLineEdit>(&f, "edHistorico")->setText("CONTA DE LUZ");
    w<QRadioButton>(&f, "rbPagamento")->setChecked(true);
    w<QComboBox>(&f, "cbForma")->setCurrentText("PIX");
    w<CampoData>(&f, "dtDataMov")->setDate(dia(8)); // any day may be chosen
    w(&f, "BtnSalvar")->click();
    Query q(Conexao(), "SELECT * FROM MOV_CAIXA");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("DATA_MOV").toDate(), dia(8));
    // The time comes from the pinned clock (09:00), not from any field on the form.
    EXPECT_EQ(q.value("HORA").toTime(), QTime(9, 0));
    EXPECT_EQ(q.value("CAIXA").toInt(), 1);
    EXPECT_EQ(q.value("TERMINAL").toInt(), 1);
    EXPECT_EQ(q.value("USUARIO").toString(), "ANA");
    EXPECT_EQ(q.value("TIPO").toString(), "P");
    EXPECT_EQ(q.value("VALOR").value<Decimal>().cents(), 123456);
    EXPECT_EQ(q.value("HISTORICO").toString(), "CONTA DE LUZ");
    EXPECT_EQ(q.value("FORMA").toString(), "PIX");
    // The log stores the value as text, without the thousands dot: 123456 cents becomes "1234,56".
    EXPECT_EQ(queryValue(Conexao(), "SELECT OPCAO || '/' || TABELA || '/' || COD_CAD_TABELA FROM LOG_USUARIO").toString(),
              "INC/Movimento/1234,56");
    EXPECT_FALSE(ativo(&f, "BtnSalvar"));
    EXPECT_FALSE(ativo(&f, "edValor"));
    EXPECT_EQ(w<QLineEdit>(&f, "edValor")->text(), "1234,56"); // shown as saved, reads back the same

    // same second again: the key is taken; nothing written, still editing
    w(&f, "BtnIncluir")->click();
    // Incluir proposes today's date even though the last save used day 8.
    EXPECT_EQ(w<CampoData>(&f, "dtDataMov")->date(), dia(10)); // today proposed
    w<CampoData>(&f, "dtDataMov")->setDate(dia(8));
    w<QLineEdit>(&f, "edValor")->setText("10");
    w<QLineEdit>(&f, "edHistorico")->setText("TROCO");
    w<QRadioButton>(&f, "rbRecebimento")->setChecked(true);
    // Day 8 at 09:00 is already saved, so this save is refused; the typed fields and editing mode
    // survive, which lets the retry below change only the clock.
    w(&f, "BtnSalvar")->click();
    EXPECT_EQ(dlg::lastMessage().text, "Movimento já cadastrado");
    EXPECT_TRUE(ativo(&f, "BtnSalvar"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOG_USUARIO"), 1);

    // a second later it goes in, without a payment form
    agora(10, 9, 1);
    // Index -1 clears the selection, which is stored as a null FORMA.
    w<QComboBox>(&f, "cbForma")->setCurrentIndex(-1);
    w(&f, "BtnSalvar")->click();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA WHERE FORMA IS NULL AND TIPO = 'R'"), 1);

    // cancelling an entry shows the movement on display again
    w(&f, "BtnIncluir")->click();
    EXPECT_TRUE(w<QLineEdit>(&f, "edValor")->text().isEmpty());
    // Cancelling reloads the last saved movement, the "TROCO" receipt, rather than leaving the
    // fields blank.
    w(&f, "BtnCancelar")->click();
    EXPECT_EQ(w<QLineEdit>(&f, "edHistorico")->text(), "TROCO");
    EXPECT_TRUE(ativo(&f, "BtnIncluir"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 2);
}

// Each case types into the real fields and then saves, so parsing happens on the text exactly as
// typed.
TEST_F(FormCaixa, ValueTypedIsStoredExactlyOrRefused)
{
    TFrmRegMovCaixa f;
    abreNoDia10(f);
    auto* edValor = w<QLineEdit>(&f, "edValor");
    // the user clicks into a field and types there
    const auto digitaEm = [](QWidget* campo, const QString& teclas) {
        // The click gives the field focus; the keys are then sent to whatever has focus, as a
        // user's keys would be.
        QTest::mouseClick(campo, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), campo);
        QTest::keyClicks(QApplication::focusWidget(), teclas);
    };
    // thousands only in groups of three before the comma; no more than
    // two decimals (-1: refused)
    const struct {
        const char* teclas;
        qint64 centavos;
    } casos[] = {
        {"10.50", -1},   {"10.5", -1},     {"0,001", -1},   {"1.23,4", -1},   {"1234.5", -1},
        {"1.234,567", -1}, {"1.234,56", 123456}, {"10,50", 1050}, {"10,5", 1050}, {"1.234", 123400},
        {"1234", 123400}, {"0,01", 1},
    };
    int minuto = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        // Each case gets its own clock minute, so its HORA is distinct: no case collides with an
        // earlier row, and the check below finds the row by QTime(9, minuto).
        agora(10, 9, ++minuto);
        dlg::resetScript();
        const int antes = conta("SELECT COUNT(*) FROM MOV_CAIXA");
        w(&f, "BtnIncluir")->click();
        digitaEm(edValor, c.teclas);
        digitaEm(w<QLineEdit>(&f, "edHistorico"), "TESTE");
        w(&f, "BtnSalvar")->click();
        if (c.centavos < 0) {
            EXPECT_EQ(textos(), QStringList{"Campo Valor está inválido"});
            EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), antes);
            // back in the value with the text selected: typing replaces it
            EXPECT_EQ(QApplication::focusWidget(), edValor);
            // After a refusal the whole typed text is selected, so typing "7" replaces it.
            EXPECT_EQ(edValor->selectedText(), QString::fromLatin1(c.teclas));
            QTest::keyClicks(QApplication::focusWidget(), "7");
            EXPECT_EQ(edValor->text(), "7");
            // Leaves editing so the next case's Incluir starts a fresh entry.
            w(&f, "BtnCancelar")->click();
        } else {
            EXPECT_TRUE(textos().isEmpty()) << textos().join(" | ").toStdString();
            EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), antes + 1);
            EXPECT_EQ(queryValue(Conexao(), "SELECT VALOR FROM MOV_CAIXA WHERE HORA = :H",
                                 {{"H", QTime(9, minuto)}})
                          .value<Decimal>()
                          .cents(),
                      c.centavos);
        }
    }
}

TEST_F(FormCaixa, UserNeverDeletesOrSearches)
{
    // A plain user may enter movements, but Excluir and Pesquisa stay disabled after showing,
    // after saving and after cancelling.
    TipoUsuario = "USUARIO";
    agora(10, 9);
    registro(dia(10), {});
    TFrmRegMovCaixa f;
    f.show();
    auto negado = [&] { return !ativo(&f, "BtnExcluir") && !ativo(&f, "BtnPesquisa"); };
    EXPECT_TRUE(negado());
    EXPECT_TRUE(ativo(&f, "BtnIncluir"));
    digita(&f, "5", "CAFE");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 1);
    EXPECT_TRUE(negado());
    w(&f, "BtnIncluir")->click();
    w(&f, "BtnCancelar")->click();
    EXPECT_TRUE(negado());
}

TEST_F(FormCaixa, ManagerDeletes)
{
    agora(10, 9);
    registro(dia(10), {});
    movimento(dia(10), QTime(8, 0), "R", 1000, "PIX", 1, "PRIMEIRO");
    movimento(dia(10), QTime(8, 30), "P", 2575, "DINHEIRO", 1, "SEGUNDO");
    TFrmRegMovCaixa f;
    f.show();
    // The form opens on the movement with the latest time, 08:30.
    EXPECT_EQ(w<QLineEdit>(&f, "edHistorico")->text(), "SEGUNDO"); // the last movement
    EXPECT_EQ(w<QComboBox>(&f, "cbForma")->currentText(), "DINHEIRO");
    EXPECT_TRUE(w<QRadioButton>(&f, "rbPagamento")->isChecked());

    // No answer queued, so the deletion is declined and both rows remain.
    w(&f, "BtnExcluir")->click(); // No
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir o Movimento (SEGUNDO) ?");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
    EXPECT_EQ(dlg::lastMessage().flags, 52 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 2);

    dlg::queueAnswer(dlg::IDYES);
    w(&f, "BtnExcluir")->click();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA WHERE HISTORICO = 'SEGUNDO'"), 0);
    EXPECT_EQ(Operacao, "EXC");
    // The deleted value, 2575 cents, is logged as "25,75".
    EXPECT_EQ(queryValue(Conexao(), "SELECT COD_CAD_TABELA FROM LOG_USUARIO WHERE OPCAO = 'EXC'").toString(), "25,75");
    // After a deletion the form moves to the remaining movement.
    EXPECT_EQ(w<QLineEdit>(&f, "edHistorico")->text(), "PRIMEIRO");

    dlg::queueAnswer(dlg::IDYES);
    w(&f, "BtnExcluir")->click();
    // The second click finds no movement left, so it reports that there is nothing to delete
    // instead of asking.
    w(&f, "BtnExcluir")->click();
    EXPECT_EQ(dlg::lastMessage().text, "Não há dados a Excluir...");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 0);
}

TEST_F(FormCaixa, ClosingTheDay)
{
    agora(10, 9);
    registro(dia(10), {});
    movimento(dia(10), QTime(8, 0), "R", 1000, "PIX");
    movimento(dia(10), QTime(8, 1), "R", 250, "DINHEIRO");
    TFrmRegMovCaixa f;
    f.show();
    // Day 10 receipts: 1000 by PIX, 250 and 75 in cash.
    digita(&f, "0,75", "VENDA", false, "DINHEIRO");
    w<QToolButton>(&f, "SbPrimeiro")->click(); // the movement on display does not choose the day
    agora(10, 18);
    w(&f, "BtnFecharCxa")->click();
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    // One total per payment form for the day: the cash total is 250 + 75 = 325 cents, and PIX is
    // the other row.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TOT_MOVTO WHERE DATA_MOVTO = :D", {{"D", dia(10)}}), 2);
    EXPECT_EQ(queryValue(Conexao(), "SELECT VALOR_TOT FROM TOT_MOVTO WHERE FORMA = 1").value<Decimal>().cents(), 325);
    EXPECT_EQ(queryValue(Conexao(), "SELECT DATA_FINAL FROM CAIXA").toDate(), dia(10));
    EXPECT_FALSE(ativo(&f, "BtnIncluir"));
    EXPECT_FALSE(ativo(&f, "BtnExcluir"));

    // A second closing on the same day is refused with a warning.
    w(&f, "BtnFecharCxa")->click();
    EXPECT_EQ(textos(), QStringList{"Caixa Já foi Fechado"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");

    // shown again the same day
    dlg::resetScript();
    // A new form shown later that day repeats the warning and keeps entering disabled.
    TFrmRegMovCaixa g;
    g.show();
    EXPECT_EQ(textos(), QStringList{"Caixa Já foi Fechado"});
    EXPECT_FALSE(ativo(&g, "BtnIncluir"));
}

TEST_F(FormCaixa, OpeningReportsATotalStoredMeanwhile)
{
    // The fixture helper makes a total row appear while the form is opening, and the opening then
    // reports it as already registered.
    outroTerminalGravaPrimeiroTotal();
    agora(10, 8);
    registro(dia(9), dia(9));
    movimento(dia(9), QTime(8, 0), "R", 1000, "CHEQUE");
    movimento(dia(9), QTime(8, 1), "R", 2000, "PIX");
    dlg::queueAnswer(dlg::IDYES);
    TFrmRegMovCaixa f;
    f.show();
    // The opening still goes ahead after the warning, and TOT_MOVTO ends with 2 rows.
    EXPECT_EQ(textos(), (QStringList{"Deseja Abrir Caixa ? ", "Total Já Registrado"}));
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TOT_MOVTO"), 2);
    EXPECT_TRUE(ativo(&f, "BtnIncluir")); // opened all the same
}

TEST_F(FormCaixa, NoTerminalOrNoRegister)
{
    const std::pair<const char*, const char*> casos[] = {{"", "Sem Terminal definido"},
                                                         {"09", "Terminal não possui Caixa"}};
    for (const auto& [terminal, texto] : casos) {
        dlg::resetScript();
        // An empty terminal and terminal "09" with no register each give their own message; every
        // action and navigation button stays disabled and only Sair works.
        Terminal = terminal;
        TFrmRegMovCaixa f;
        f.show();
        EXPECT_EQ(textos(), QStringList{texto});
        for (const char* b : {"BtnIncluir", "BtnExcluir", "BtnPesquisa", "BtnFecharCxa", "SbPrimeiro", "SbUltimo"})
            EXPECT_FALSE(ativo(&f, b)) << b;
        EXPECT_TRUE(ativo(&f, "BtnSair"));
    }
}

TEST_F(FormCaixa, SearchOpensByName)
{
    // Registers the forms by name so that Pesquisa can create the search dialog; the queued modal
    // callback receives that dialog when it opens.
    RegistraFormsCadastros();
    agora(10, 9);
    registro(dia(10), {});
    TFrmRegMovCaixa f;
    f.show();
    bool aberto = false;
    dlg::queueModal([&](QDialog* d) { aberto = qobject_cast<TFrmPesqMovCaixa*>(d) != nullptr; });
    w(&f, "BtnPesquisa")->click();
    EXPECT_TRUE(aberto);
}

// Opened from the main window, the cash book has its size before it is first
// shown, whatever question its opening asks: a window that is created while
// still at its first size (100 x 30 for a window with an owner) keeps that
// size when a question is shown during its opening.
TEST_F(FormCaixa, OpensAtItsSizeWhateverItAsks)
{
    struct Caso {
        const char* nome;
        QDate inicial, final_;
        QList<int> respostas;
        QStringList perguntas;
    };
    const Caso casos[] = {
        {"open today", dia(10), {}, {}, {}},
        {"left open", dia(9), {}, {dlg::IDNO}, {"Caixa Ainda Não Foi Fechado, Deseja Fechar Caixa ? "}},
        {"closed earlier", dia(9), dia(9), {dlg::IDYES}, {"Deseja Abrir Caixa ? "}},
        {"closed today", dia(10), dia(10), {}, {"Caixa Já foi Fechado"}},
    };
    // Giving the form an owner makes its first size the 100 x 30 that the test's leading comment
    // describes, so the checks below compare against the form's own hint.
    QWidget principal;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg::resetScript();
        agora(10, 8);
        registro(c.inicial, c.final_);
        // Answers queued for each case's question; an empty list means none is asked, or the
        // question is left unanswered.
        for (int r : c.respostas)
            dlg::queueAnswer(r);
        TFrmRegMovCaixa f(&principal);
        const QSize propria = f.sizeHint();
        // The size must already be the size hint before show(), because the question asked during
        // show() would otherwise freeze the first size.
        EXPECT_EQ(f.size(), propria); // before the window exists
        f.show();
        EXPECT_EQ(textos(), c.perguntas);
        EXPECT_EQ(f.size(), propria);
        EXPECT_GE(f.width(), f.minimumSizeHint().width());
        EXPECT_GE(f.height(), f.minimumSizeHint().height());
        EXPECT_GT(f.width(), 100);
        EXPECT_GT(f.height(), 30);
    }
}

// Enter walks the movement's fields as the clerk types them: from the date
// to the kind, from the kind on to the amount (which is not lost), then the
// history.
TEST_F(FormCaixa, EnterGoesFromTheKindToTheAmount)
{
    TFrmRegMovCaixa f;
    abreNoDia10(f);
    f.findChild<QPushButton*>("BtnIncluir")->click();
    auto* data = f.findChild<CampoData*>("dtDataMov");
    ASSERT_EQ(QApplication::focusWidget(), data);
    // Enter on the date moves focus to the kind; any of the radio buttons is accepted, and its
    // name is printed if the check fails.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QWidget* tipo = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QRadioButton*>(tipo)) << (tipo ? tipo->objectName().toStdString() : "");
    QTest::keyClick(tipo, Qt::Key_Return);
    auto* valor = f.findChild<QLineEdit*>("edValor");
    ASSERT_EQ(QApplication::focusWidget(), valor);
    QTest::keyClicks(QApplication::focusWidget(), "12,50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.findChild<QLineEdit*>("edHistorico"));
    // Enter on the amount moves to the history without clearing what was typed.
    EXPECT_EQ(valor->text(), "12,50");
}

TEST_F(FormCaixa, BothCashFormsNameTheirMovementsDataSet)
{
    // the dataset of the movements carries its component name in each form
    // that lists them, so that what reads a form finds it
    TFrmRegMovCaixa livro;
    TFrmPesqMovCaixa pesquisa;
    for (QWidget* f : {static_cast<QWidget*>(&livro), static_cast<QWidget*>(&pesquisa)}) {
        // Both forms must expose a dataset named CdsMovCaixa whose query reads MOV_CAIXA.
        auto* ds = f->findChild<DataSet*>("CdsMovCaixa");
        ASSERT_NE(ds, nullptr) << f->metaObject()->className();
        EXPECT_TRUE(ds->commandText().contains("MOV_CAIXA", Qt::CaseInsensitive)) << f->metaObject()->className();
    }
}
