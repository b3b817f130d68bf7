/*
 * Builds a fixture that opens a fresh database in a scratch directory, resets the shared globals
 * (terminal, user, user type, operation, parameter, return, image file, client code), puts dialogs
 * in scripted mode and pins the clock to hoje() at 10:20:30 before seeding rows. TearDown closes
 * the connection and undoes the clock, the script and the globals. The static helpers all go
 * through the shared Conexao(): sql and valor run a statement or read one value, and ordem writes
 * an order row straight into the table. ui finds a named control on a form.
 */
#pragma once
// Shared set-up of the order tests: a fresh database with two clients, two
// technicians and device types, scripted dialogs and a pinned clock.

#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "jpeg.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QWidget>
#include <gtest/gtest.h>

struct OrdemTeste : ::testing::Test {
    testsupport::ScratchDir dir;
    QString caminho;
    // The date the clock is pinned to; tests compare dates against it.
    static QDate hoje() { return QDate(2026, 3, 10); }

    void SetUp() override
    {
        caminho = testsupport::freshDatabase(dir);
        Conexao().open(caminho);
        Terminal = QStringLiteral("02");
        Usuario = QStringLiteral("ANA");
        TipoUsuario = QStringLiteral("GERENTE");
        // Cleared here so a value left by an earlier test cannot reach this one.
        Operacao.clear();
        Parametro.clear();
        Retorno.clear();
        ArqImagem.clear();
        CodCliente = 0;
        dlg::setScripted(true);
        dlg::resetScript();
        FixaRelogio(QDateTime(hoje(), QTime(10, 20, 30)));
        sql("insert into CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, BAIRROCLI, TELEFONE01CLI, TELEFONE02CLI, CNPJCPFCLI) "
            "values (5, 'MARIA SILVA', 'RUA A, 10', 'CENTRO', '(11)1111-1111', '(11)2222-2222', '123.456.789-09')");
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (1, 'CLIENTE UM')");
        sql("insert into TECNICO (CODTECNICO, NOMTECNICO) values (1, 'JOAO')");
        sql("insert into TECNICO (CODTECNICO, NOMTECNICO) values (2, 'PEDRO')");
        sql("insert into APARELHO (CODIGO, DESCRICAO) values (1, 'TELEVISOR')");
        // orders written straight into the table below take numbers under 100
        sql("alter sequence ORDEM_CONT restart with 100");
        sql("insert into APARELHO (CODIGO, DESCRICAO) values (2, 'MAQUINA DE LAVAR ROUPA AUTOMAT')");
    }
    void TearDown() override
    {
        Conexao().close();
        FixaRelogio(QDateTime());
        dlg::resetScript();
        Operacao.clear();
        Parametro.clear();
        ArqImagem.clear();
    }

    static int sql(const QString& s, const QVariantMap& p = {}) { return execSql(Conexao(), s, p); }
    // A real picture file of the given size, one colour.
    static void gravaJpeg(const QString& arquivo, QSize tamanho = QSize(40, 30), QColor cor = Qt::red)
    {
        QImage img(tamanho, QImage::Format_RGB888);
        img.fill(cor);
        // A failed save records a fatal failure and returns from this helper only; the calling
        // test goes on after the call.
        ASSERT_TRUE(jpeg::save(img, arquivo, 90));
    }
    static QVariant valor(const QString& s, const QVariantMap& p = {}) { return queryValue(Conexao(), s, p); }
    // Updates every CONFIGURACAO row; the integer is formatted straight into the statement.
    static void tipo(int t) { sql(QStringLiteral("update CONFIGURACAO set TIPO = %1").arg(t)); }
    static int logs(const QString& opcao)
    {
        // Counts only the log rows of table 'Ordem' with the given operation, so rows from other
        // registers never count.
        return valor("select count(*) from LOG_USUARIO where OPCAO = :O and TABELA = 'Ordem'", {{"O", opcao}}).toInt();
    }
    // an order written straight into the table
    static void ordem(int n, const QString& serie = {}, const QDate& solucao = {}, const QString& concluido = "NAO",
                      int cliente = 5)
    {
        // An empty serie and an invalid solucao date are bound as null QVariants, so those columns
        // are NULL, not empty text; DATAENTRADA is always 2026-01-02, before hoje().
        sql("insert into ORDEM (ORDEM, CLIENTE, SERIE, DATASOLUCAO, CONCLUIDO, PROBLEMA, DATAENTRADA) "
            "values (:N, :C, :S, :D, :K, 'NAO LIGA', :E)",
            {{"N", n}, {"C", cliente}, {"S", serie.isEmpty() ? QVariant() : QVariant(serie)},
             {"D", solucao.isValid() ? QVariant(solucao) : QVariant()}, {"K", concluido},
             {"E", QDate(2026, 1, 2)}});
    }
};

template <class T>
T* ui(QWidget* form, const char* nome)
{
    // findChild searches the whole widget tree by object name; when nothing is found, a non-fatal
    // failure is added and null is returned, so the test keeps running.
    T* w = form->findChild<T*>(QString::fromLatin1(nome));
    if (!w)
        ADD_FAILURE() << "no control " << nome;
    return w;
}
