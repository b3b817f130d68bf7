#pragma once
// Takes the next value of a database generator.  Every call advances the
// generator, whether or not the caller later saves a row with the value.

#include <QString>
#include <QStringList>

class Connection;
class Transaction;

class TDBXAutoInc {
public:
    TDBXAutoInc() = default;
    TDBXAutoInc(const QString& gerador, Connection* conexao) : nomeGerador_(gerador), conexao_(conexao) {}

    const QString& NomeGerador() const { return nomeGerador_; }
    void setNomeGerador(const QString& v)
    {
        if (v != nomeGerador_)
            nomeGerador_ = v;
    }
    Connection* conexao() const { return conexao_; }
    void setConexao(Connection* c)
    {
        if (c != conexao_)
            conexao_ = c;
    }

    int Execute();
    int ultimoValor() const { return ultimo_; }

    // Throws DbError for a generator that is not one of the program's.
    static int GeraCodigo(const QString& Gerador, Connection& Conexao, Transaction* tr = nullptr);
    static const QStringList& geradores();

private:
    QString nomeGerador_;
    Connection* conexao_ = nullptr;
    int ultimo_ = 0;
};
