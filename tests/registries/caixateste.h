#pragma once
// Shared set-up of the cash book tests: a fresh database on Conexao(),
// terminal 01 (whose register, number 1, comes with the first rows), a
// pinned clock and scripted message boxes.

#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <gtest/gtest.h>

struct CaixaTeste : ::testing::Test {
    testsupport::ScratchDir dir;

    void SetUp() override
    {
        Conexao().open(testsupport::freshDatabase(dir));
        Terminal = QStringLiteral("01");
        Usuario = QStringLiteral("ANA");
        TipoUsuario = QStringLiteral("GERENTE");
        Operacao.clear();
        Parametro.clear();
        dlg::setScripted(true);
        dlg::resetScript();
    }
    void TearDown() override
    {
        Conexao().close();
        FixaRelogio(QDateTime());
        dlg::resetScript();
    }

    static void agora(int dia, int hora, int minuto = 0)
    {
        FixaRelogio(QDateTime(QDate(2026, 3, dia), QTime(hora, minuto)));
    }
    static QDate dia(int d) { return QDate(2026, 3, d); }

    // A movement written straight into the table, as an order closing or
    // another workstation would.
    static void movimento(const QDate& data, const QTime& hora, const QString& tipo, qint64 centavos,
                          const QString& forma, int terminal = 1, const QString& historico = QStringLiteral("MOV"))
    {
        execSql(Conexao(),
                QStringLiteral("INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, "
                               "FORMA) VALUES (:D, :H, 1, :T, 'ANA', :TIPO, :V, :HIST, :F)"),
                {{QStringLiteral("D"), data},
                 {QStringLiteral("H"), hora},
                 {QStringLiteral("T"), terminal},
                 {QStringLiteral("TIPO"), tipo},
                 {QStringLiteral("V"), QVariant::fromValue(Decimal::fromCents(centavos))},
                 {QStringLiteral("HIST"), historico},
                 {QStringLiteral("F"), forma.isEmpty() ? QVariant() : QVariant(forma)}});
    }

    // The register row of terminal 1 set by hand.
    static void registro(const QDate& inicial, const QDate& final_)
    {
        execSql(Conexao(), QStringLiteral("UPDATE CAIXA SET DATA_INICIAL = :I, DATA_FINAL = :F WHERE TERMINAL = 1"),
                {{QStringLiteral("I"), inicial.isValid() ? QVariant(inicial) : QVariant()},
                 {QStringLiteral("F"), final_.isValid() ? QVariant(final_) : QVariant()}});
    }

    // Another workstation stores the first day total between this one's
    // check and its insert: a trigger commits that row (value 1,00) first.
    static void outroTerminalGravaPrimeiroTotal()
    {
        execSql(Conexao(),
                QStringLiteral("CREATE TRIGGER TOT_MOVTO_OUTRO FOR TOT_MOVTO BEFORE INSERT AS BEGIN "
                               "IF (RDB$GET_CONTEXT('USER_SESSION', 'OUTRO') IS NULL) THEN BEGIN "
                               "RDB$SET_CONTEXT('USER_SESSION', 'OUTRO', '1'); "
                               "IN AUTONOMOUS TRANSACTION DO "
                               "INSERT INTO TOT_MOVTO VALUES (NEW.DATA_MOVTO, NEW.FORMA, NEW.TERMINAL, 1); "
                               "END END"));
    }

    static int conta(const QString& sql, const QVariantMap& p = {})
    {
        return queryValue(Conexao(), sql, p).toInt();
    }
};
